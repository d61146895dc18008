#pragma once
// The OpenGL the front-end draws with, one switch for both targets: OpenGL 3.3 core through libepoxy
// on the desktop, OpenGL ES 3.0 (WebGL 2) in the browser. The shaders are written once in the common
// subset of GLSL 3.30 and GLSL ES 3.00; kGlslHeader is the version line (and, for ES, the precisions,
// the same in both stages so that a uniform both read links) put before each.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
namespace frontend {
inline constexpr const char* kGlslHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
inline constexpr const char* kImGuiGlslVersion = "#version 300 es";
}  // namespace frontend
#else
#include <epoxy/gl.h>
namespace frontend {
inline constexpr const char* kGlslHeader = "#version 330 core\n";
inline constexpr const char* kImGuiGlslVersion = "#version 330 core";
}  // namespace frontend
#endif

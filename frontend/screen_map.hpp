#pragma once
// Window coordinates (SDL and Dear ImGui: points, origin at the top left) and engine screen coordinates
// (drawable pixels, origin at the bottom left). On a high-density display a point is several pixels.
#include <algorithm>

#include "engine/core/types.hpp"

namespace frontend {

struct ScreenMap {
  int windowWidth = 1, windowHeight = 1;      // points
  int drawableWidth = 1, drawableHeight = 1;  // pixels

  engine::Vec2 pixelsPerPoint() const {
    return engine::Vec2(static_cast<float>(drawableWidth) / static_cast<float>(std::max(1, windowWidth)),
                        static_cast<float>(drawableHeight) / static_cast<float>(std::max(1, windowHeight)));
  }
  // A window point to an engine screen position.
  engine::Vec2 toEngine(engine::Vec2 window) const {
    engine::Vec2 k = pixelsPerPoint();
    return engine::Vec2(window.x * k.x, static_cast<float>(drawableHeight) - window.y * k.y);
  }
  // An engine screen position to a window point.
  engine::Vec2 toWindow(engine::Vec2 screen) const {
    engine::Vec2 k = pixelsPerPoint();
    return engine::Vec2(screen.x / k.x, (static_cast<float>(drawableHeight) - screen.y) / k.y);
  }
  // A touch position as SDL reports it (0..1 across the window, top left origin) to the engine.
  engine::Vec2 normalizedToEngine(float x, float y) const {
    return engine::Vec2(x * static_cast<float>(drawableWidth), (1.0f - y) * static_cast<float>(drawableHeight));
  }
};

}  // namespace frontend

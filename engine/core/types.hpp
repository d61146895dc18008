#pragma once
// Basic value types of the engine layer. glm underneath; axes are left-handed and y-up
// (+x right, +y up, +z forward); an object's forward is rotation * (0, 0, 1).
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;   // glm order: constructor (w, x, y, z), members x, y, z, w
using Color = glm::vec4;  // r, g, b, a in 0..1

inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};

inline Quat identityQuat() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

}  // namespace engine

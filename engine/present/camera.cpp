/*
 * Converts between world space, camera space and screen pixels, and builds the matrices for
 * drawing. Camera space here looks along +z, and the pixel conversions work from the camera's pose
 * and lens fields directly, not from the GL projection matrix. The two point conversions undo each
 * other at ordinary depths, and the rays are built on screenToWorldPoint().
 */
#include "engine/present/camera.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"

namespace engine {

void Camera::fields(FieldVisitor& v) {
  v("orthographic", orthographic);
  v("orthographicSize", orthographicSize);
  v("fieldOfView", fieldOfView);
  v("nearClipPlane", nearClipPlane);
  v("farClipPlane", farClipPlane);
  v("backgroundColor", backgroundColor);
  v("eventMask", eventMask);
}

float Camera::aspect() const {
  const Screen& s = world().screen();
  return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

glm::mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  glm::mat4 m = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
  return glm::inverse(m);
}

glm::mat4 Camera::glProjectionMatrix() const {
  glm::mat4 flip = glm::scale(glm::mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f));
  float a = aspect();
  if (orthographic) {
    float h = orthographicSize;
    return glm::ortho(-h * a, h * a, -h, h, nearClipPlane, farClipPlane) * flip;
  }
  // A near plane of 0 would break the perspective depth mapping, so it is raised to at least 0.01,
  // and the far plane is kept at least 0.01 beyond it.
  float nearPlane = std::max(nearClipPlane, 0.01f);
  return glm::perspective(glm::radians(fieldOfView), a, nearPlane, std::max(farClipPlane, nearPlane + 0.01f)) * flip;
}

Vec3 Camera::worldToScreenPoint(Vec3 p) const {
  const Screen& s = world().screen();
  Vec3 c = Vec3(viewMatrix() * glm::vec4(p, 1.0f));
  float a = aspect();
  float nx = 0.0f, ny = 0.0f;
  if (orthographic) {
    float h = orthographicSize != 0.0f ? orthographicSize : 1e-6f;
    nx = c.x / (h * a);
    ny = c.y / h;
  } else {
    float th = std::tan(glm::radians(fieldOfView) * 0.5f);
    float z = std::abs(c.z) > 1e-6f ? c.z : 1e-6f;
    nx = c.x / (z * th * a);
    ny = c.y / (z * th);
  }
  // With an orthographic size of 5 and a screen 600 pixels high, a point 2.5 above the axis gives
  // ny = 0.5 and y = 450.
  return Vec3((nx + 1.0f) * 0.5f * static_cast<float>(s.width), (ny + 1.0f) * 0.5f * static_cast<float>(s.height), c.z);
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  const Screen& s = world().screen();
  float nx = s.width > 0 ? screen.x / static_cast<float>(s.width) * 2.0f - 1.0f : 0.0f;
  float ny = s.height > 0 ? screen.y / static_cast<float>(s.height) * 2.0f - 1.0f : 0.0f;
  float a = aspect();
  Vec3 c;
  if (orthographic) {
    c = Vec3(nx * orthographicSize * a, ny * orthographicSize, screen.z);
  } else {
    float th = std::tan(glm::radians(fieldOfView) * 0.5f);
    // The view widens with depth, so the offset is scaled by it; depth 0 gives the camera's own
    // position.
    c = Vec3(nx * screen.z * th * a, ny * screen.z * th, screen.z);
  }
  const Transform& t = transform();
  return t.position() + math::rotate(t.rotation(), c);
}

geom::Ray Camera::screenPointToRay(Vec2 screen) const {
  const Transform& t = transform();
  if (orthographic) {
    return geom::Ray{screenToWorldPoint(Vec3(screen, nearClipPlane)), t.forward()};
  }
  // Any positive depth gives the same direction, so 1 will do.
  Vec3 far = screenToWorldPoint(Vec3(screen, 1.0f));
  return geom::Ray{t.position(), math::normalized(far - t.position())};
}

}  // namespace engine

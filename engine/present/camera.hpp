#pragma once
// The camera of the presentation model. Screen coordinates are pixels with the origin at the bottom
// left of the screen; the camera looks along its forward (+z of its local frame).
#include <glm/mat4x4.hpp>

#include "engine/core/component.hpp"
#include "engine/physics/geometry.hpp"

namespace engine {

class Camera final : public Component {
  ENGINE_COMPONENT(Camera)

  bool orthographic = true;
  float orthographicSize = 5.0f;  // half the view height in world units
  float fieldOfView = 60.0f;      // vertical, degrees (perspective only)
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Color backgroundColor{0.45f, 0.7f, 0.9f, 1.0f};
  // The layers (bit i: layer i) whose colliders a pointer press through this camera can hit.
  int eventMask = -1;

  void fields(FieldVisitor& v) override;

  float aspect() const;
  // World to camera space (camera forward = +z), without scale.
  glm::mat4 viewMatrix() const;
  // Camera space to clip space for a right-handed GL pipeline (the view's +z is flipped to -z).
  glm::mat4 glProjectionMatrix() const;

  // x, y in pixels; z is the distance along the camera's forward.
  Vec3 worldToScreenPoint(Vec3 world) const;
  Vec3 screenToWorldPoint(Vec3 screen) const;
  geom::Ray screenPointToRay(Vec2 screen) const;
};

}  // namespace engine

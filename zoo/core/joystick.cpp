#include "zoo/core/joystick.hpp"

#include "engine/core/object.hpp"
#include "engine/math/math.hpp"

namespace zoo {

void PlayerJoystick::fields(engine::FieldVisitor& v) {
  v.required("background", background);
  v.required("handle", handle);
  v("handleLimit", handleLimit);
  v("input", input);
  v("JoyStickDirection", JoyStickDirection);
  v("joyPosition", joyPosition);
}

float PlayerJoystick::radius() const { return background->sizeDelta.x * 0.5f; }

void PlayerJoystick::onPointerDown(const engine::PointerEvent& e) {
  pressed_ = true;
  background->gameObject().setActive(true);
  joyPosition = e.position;
  background->transform().setPosition(Vec3(e.position.x, e.position.y, 0.0f));
  handle->anchoredPosition = Vec2(0.0f);
}

void PlayerJoystick::onDrag(const engine::PointerEvent& e) {
  float r = radius();
  Vec2 d = e.position - joyPosition;
  Vec2 result;
  if (engine::math::magnitude(Vec3(d, 0.0f)) > r) {
    result = engine::math::normalized(d);
  } else {
    result = r != 0.0f ? d / r : Vec2(0.0f);
  }
  switch (JoyStickDirection) {
    case zoo::JoyStickDirection::Horizontal: result.y = 0.0f; break;
    case zoo::JoyStickDirection::Vertical: result.x = 0.0f; break;
    case zoo::JoyStickDirection::Both: break;
  }
  input = result;
  handle->anchoredPosition = Vec2(handleLimit * input.x * r, handleLimit * input.y * r);
}

void PlayerJoystick::onPointerUp(const engine::PointerEvent&) {
  pressed_ = false;
  background->gameObject().setActive(false);
  input = Vec2(0.0f);
  handle->anchoredPosition = Vec2(0.0f);
}

// Hidden while a finger is down: the ring is not left drawn. The input stays as the finger left it (a
// second finger of a pinch hides the keeper canvas, and a pinch must not zoom while the stick is pushed);
// the finger's release still reaches the joystick and lets go, and its drags steer again once it is back.
void PlayerJoystick::onDisable() {
  if (engine::RectTransform* ring = background.get()) ring->gameObject().setActive(false);
}

void PlayerJoystick::onEnable() {
  if (pressed_) background->gameObject().setActive(true);
}

Vec2 PlayerJoystick::stickPressPoint() const {
  if (auto* rt = gameObject().getComponent<engine::RectTransform>()) return rt->screenRect().center();
  return Vec2(0.0f);
}

Vec2 PlayerJoystick::stickDragPoint(Vec2 pressPoint, Vec2 stick) const { return pressPoint + stick * radius(); }

}  // namespace zoo

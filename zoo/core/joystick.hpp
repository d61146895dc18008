#pragma once
// The floating joystick: a touch anywhere on its panel places the ring there, dragging sets a
// direction in the unit disc, lifting the finger releases it.
#include <array>

#include "engine/core/component.hpp"
#include "engine/present/ui.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

enum class JoyStickDirection { Horizontal = 0, Vertical = 1, Both = 2 };

class PlayerJoystick final : public engine::Component, public engine::StickControl {
  ENGINE_COMPONENT(PlayerJoystick)

  engine::Ref<engine::RectTransform> background;  // the ring; its object is shown only while a finger is down
  engine::Ref<engine::RectTransform> handle;      // the knob, placed relative to the ring's centre
  float handleLimit = 1.0f;
  Vec2 input{0.0f};
  zoo::JoyStickDirection JoyStickDirection = zoo::JoyStickDirection::Both;
  Vec2 joyPosition{0.0f};

  // Read-only views of the input.
  float horizontal() const { return input.x; }
  float vertical() const { return input.y; }

  unsigned pointerEvents() const override { return engine::kPointerDown | engine::kPointerDrag | engine::kPointerUp; }
  void onPointerDown(const engine::PointerEvent& e) override;
  void onDrag(const engine::PointerEvent& e) override;
  void onPointerUp(const engine::PointerEvent& e) override;
  // Hidden (a popup or a pinch hides the keeper canvas, the start screen the joystick) and shown again.
  void onDisable() override;
  void onEnable() override;

  // Half the ring's width: the drag distance that gives a full deflection.
  float radius() const;

  // A script's finger: down in the middle of the panel, then dragged by input times the radius.
  Vec2 stickPressPoint() const override;
  Vec2 stickDragPoint(Vec2 pressPoint, Vec2 input) const override;

  void fields(engine::FieldVisitor& v) override;

 private:
  bool pressed_ = false;  // a finger is down on the joystick
};

}  // namespace zoo

template <>
struct engine::EnumNames<zoo::JoyStickDirection> {
  static constexpr std::array<EnumEntry, 3> entries{{{"Horizontal", 0}, {"Vertical", 1}, {"Both", 2}}};
};

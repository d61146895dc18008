#pragma once
// An alternative keeper mover: it follows the stick direction itself (no yaw offset) at a speed that
// scales with the deflection, and sets no animator parameter.
#include "engine/core/component.hpp"
#include "zoo/core/types.hpp"

namespace zoo {

class PlayerJoystick;

class Test final : public engine::Component {
  ENGINE_COMPONENT(Test)

  engine::Ref<engine::Camera> Maincamera;  // not used by the mover
  float PlayerSpeed = 0.0f;
  engine::Ref<engine::CharacterController> characterController;
  engine::Ref<PlayerJoystick> playerJoyStick;

  void awake() override;
  void update() override;
  void TouchSection();
  void fields(engine::FieldVisitor& v) override;
  static void methods(engine::MethodTable::Builder<Test>& m) { m.add("TouchSection", &Test::TouchSection); }
};

}  // namespace zoo

/*
 * Moves and turns its object straight from the joystick each frame, after awake has looked the
 * joystick up by its tag.
 */
#include "zoo/core/test_mover.hpp"

#include <cmath>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/camera.hpp"
#include "engine/services/log.hpp"
#include "zoo/core/joystick.hpp"

namespace zoo {

void Test::fields(engine::FieldVisitor& v) {
  v("Maincamera", Maincamera);
  v("PlayerSpeed", PlayerSpeed);
  v("characterController", characterController);
  v("playerJoyStick", playerJoyStick);
}

void Test::awake() {
  if (engine::Object* joystick = world().findWithTag("Joystick")) playerJoyStick = joystick->getComponent<PlayerJoystick>();
  else world().log().error("Test: no active object is tagged \"Joystick\"");
}

void Test::update() { TouchSection(); }

void Test::TouchSection() {
  // Both stick axes are negated: a stick at (1, 0) gives d = (-1, 0, 0) and a yaw of -90 degrees.
  Vec3 d(-playerJoyStick->horizontal(), 0.0f, -playerJoyStick->vertical());
  // Below a length of 0.1 the object keeps its last facing and is moved by zero.
  if (engine::math::magnitude(d) >= 0.1f) {
    float yaw = std::atan2(d.x, d.z) * engine::math::kRad2Deg;
    transform().setRotation(engine::math::euler(0.0f, yaw, 0.0f));
    characterController->simpleMove(d * PlayerSpeed);
  } else {
    characterController->simpleMove(Vec3(0.0f));
  }
}

}  // namespace zoo

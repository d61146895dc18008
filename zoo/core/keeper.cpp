// Keeper movement: tick section 1 of the zoo controller.
#include <cmath>

#include "engine/core/object.hpp"
#include "engine/core/world.hpp"
#include "engine/math/math.hpp"
#include "engine/physics/physics.hpp"
#include "engine/present/animator.hpp"
#include "zoo/core/joystick.hpp"
#include "zoo/core/player_controller.hpp"

namespace zoo {

// The stick turns the keeper at once to face the stick direction (less 20 degrees of yaw) and moves him
// along his new forward at the full keeper speed, whatever the deflection; below a deflection of 0.1 he
// stands. The "player" parameter tells running from standing, with or without crates.
void PlayerController::TouchSection() {
  static constexpr engine::AnimatorKey kPlayer{"player"};
  float h = playerJoyStick->horizontal();
  float v = playerJoyStick->vertical();
  Vec3 d(-h, 0.0f, -v);
  bool carrying = !CollectedItems.empty();
  if (engine::math::magnitude(d) >= 0.1f) {
    anim->setInteger(kPlayer, carrying ? 3 : 1);
    float yaw = std::atan2(d.x, d.z) * engine::math::kRad2Deg - kStickYawDegrees;
    transform().setRotation(engine::math::euler(0.0f, yaw, 0.0f));
    characterController->simpleMove(transform().forward() * PlayerSpeed);
  } else {
    anim->setInteger(kPlayer, carrying ? 2 : 0);
    characterController->simpleMove(Vec3(0.0f));
  }
}

}  // namespace zoo

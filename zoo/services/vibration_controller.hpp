#pragma once
// Turns the game's three haptic strengths into calls of the platform's vibration device. Gameplay code
// does not call it directly: the audio manager routes every haptic cue here behind the vibration switch.
#include "engine/core/component.hpp"

namespace engine {
class VibrationDevice;
}

namespace zoo {

class VibrationController final : public engine::Component {
  ENGINE_COMPONENT(VibrationController)

  static engine::Ref<VibrationController> Instance;

  // Strengths in milliseconds, and the medium pattern (off, on, off, on; starting with off).
  static constexpr int kVeryLightMs = 15;
  static constexpr int kLightMs = 25;
  static constexpr int kMediumPattern[] = {0, 5, 5, 5};
  static constexpr int kPlayOnce = -1;  // pattern repeat index: play once, do not loop

  void awake() override;
  static void methods(engine::MethodTable::Builder<VibrationController>& m);
  static void resetStatics();

  void VeryLightVibrate();
  void LightVibrate();
  void MediumVibrate();
  void TapVibrate();
  void TapCancelVibrate();

 private:
  // The device, or null when the platform has none (then every cue does nothing).
  engine::VibrationDevice* device() const;
};

}  // namespace zoo

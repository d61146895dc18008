/*
 * Passes each haptic cue straight to the platform's vibration device, looked up anew at every
 * call. No state is kept between cues apart from the shared Instance.
 */
#include "zoo/services/vibration_controller.hpp"

#include <iterator>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/services/vibration.hpp"

namespace zoo {

engine::Ref<VibrationController> VibrationController::Instance;

void VibrationController::resetStatics() { Instance = nullptr; }

void VibrationController::methods(engine::MethodTable::Builder<VibrationController>& m) {
  m.add("VeryLightVibrate", &VibrationController::VeryLightVibrate)
      .add("LightVibrate", &VibrationController::LightVibrate)
      .add("MediumVibrate", &VibrationController::MediumVibrate)
      .add("TapVibrate", &VibrationController::TapVibrate)
      .add("TapCancelVibrate", &VibrationController::TapCancelVibrate);
}

void VibrationController::awake() {
  // The first component created stays the shared one until resetStatics().
  if (!Instance) Instance = this;
}

engine::VibrationDevice* VibrationController::device() const { return world().platform().vibration; }

void VibrationController::VeryLightVibrate() {
  if (auto* d = device()) d->pulse(kVeryLightMs);
}

void VibrationController::LightVibrate() {
  if (auto* d = device()) d->pulse(kLightMs);
}

// The leading 0 is an off time, so the first pulse starts at once: 5 ms on, 5 off, 5 on, 15 ms in
// all.
void VibrationController::MediumVibrate() {
  if (auto* d = device()) d->pattern(std::vector<int>(std::begin(kMediumPattern), std::end(kMediumPattern)), kPlayOnce);
}

void VibrationController::TapVibrate() {
  if (auto* d = device()) d->defaultVibration();
}

void VibrationController::TapCancelVibrate() {
  if (auto* d = device()) d->cancel();
}

}  // namespace zoo

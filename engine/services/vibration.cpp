/*
 * Appends one record per request to a list, leaving the fields that a kind does not use at fixed
 * values so that equal requests compare equal.
 */
#include "engine/services/vibration.hpp"

#include <utility>

namespace engine {

VibrationDevice::~VibrationDevice() = default;

void RecordingVibration::pulse(int ms) { calls_.push_back({"pulse", ms, {}, -1}); }

void RecordingVibration::pattern(std::vector<int> offOnMs, int repeat) {
  calls_.push_back({"pattern", 0, std::move(offOnMs), repeat});
}

void RecordingVibration::defaultVibration() { calls_.push_back({"default", 0, {}, -1}); }

void RecordingVibration::cancel() { calls_.push_back({"cancel", 0, {}, -1}); }

}  // namespace engine

/*
 * Plays vibration cues on the connected gamepad through SDL. A pulse or the default vibration is a
 * single rumble and ends a running pattern. A pattern is stored and played segment by segment by
 * update(), which compares the clock with the end of the current segment and so needs regular
 * calls.
 */
#include "frontend/rumble.hpp"

#include <algorithm>

namespace frontend {

void RumbleVibration::setController(SDL_GameController* controller) {
  // The old gamepad is stopped while its pointer is still held; afterwards cancel() could no
  // longer reach it.
  if (controller_ && controller_ != controller) SDL_GameControllerRumble(controller_, 0, 0, 0);
  controller_ = controller;
}

// Full strength from 50 ms up: 25 ms gives 0.5, and 10 ms or less gives 0.2.
float RumbleVibration::pulseStrength(int ms) { return std::clamp(static_cast<float>(ms) / 50.0f, 0.2f, 1.0f); }

void RumbleVibration::rumble(float strength, int ms) {
  if (!controller_) return;
  auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
  SDL_GameControllerRumble(controller_, level, level, static_cast<Uint32>(std::max(ms, kMinimumMs)));
}

void RumbleVibration::pulse(int ms) {
  if (recorder_) recorder_->pulse(ms);
  patternActive_ = false;
  rumble(pulseStrength(ms), ms);
}

void RumbleVibration::pattern(std::vector<int> offOnMs, int repeat) {
  if (recorder_) recorder_->pattern(offOnMs, repeat);
  pattern_ = std::move(offOnMs);
  // A repeat index outside the list becomes -1, play once, so update() can index with it
  // unchecked.
  repeat_ = repeat >= 0 && static_cast<std::size_t>(repeat) < pattern_.size() ? repeat : -1;
  index_ = 0;
  segmentEnd_ = SDL_GetTicks64();
  patternActive_ = !pattern_.empty();
  update();
}

void RumbleVibration::defaultVibration() {
  if (recorder_) recorder_->defaultVibration();
  patternActive_ = false;
  rumble(kDefaultStrength, kDefaultMs);
}

void RumbleVibration::cancel() {
  if (recorder_) recorder_->cancel();
  patternActive_ = false;
  if (controller_) SDL_GameControllerRumble(controller_, 0, 0, 0);
}

void RumbleVibration::update() {
  if (!patternActive_) return;
  Uint64 now = SDL_GetTicks64();
  while (patternActive_ && now >= segmentEnd_) {
    if (index_ >= pattern_.size()) {
      if (repeat_ < 0) {
        patternActive_ = false;
        break;
      }
      index_ = static_cast<std::size_t>(repeat_);
    }
    int ms = std::max(0, pattern_[index_]);
    bool on = index_ % 2 == 1;  // off, on, off, on...
    if (on && ms > 0) rumble(kPatternStrength, ms);
    // Counting from the planned end, not from now, keeps late frames from stretching the pattern.
    segmentEnd_ += static_cast<Uint64>(ms);
    ++index_;
    // A looping pattern of zero length would never end this loop.
    if (repeat_ >= 0 && ms == 0 && index_ >= pattern_.size()) {
      bool allZero = std::all_of(pattern_.begin() + repeat_, pattern_.end(), [](int v) { return v <= 0; });
      if (allZero) patternActive_ = false;
    }
  }
}

}  // namespace frontend

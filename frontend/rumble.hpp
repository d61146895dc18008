#pragma once
// The window's vibration device: rumbles the connected gamepad, its strength by the cue (a short
// pulse is light, a longer one stronger; the default vibration is a firm tap; a pattern rumbles its
// "on" times), and does nothing without a gamepad. Every call is also recorded in the session's
// recorder (the runner's `dump vibration` reads it).
#include <SDL.h>

#include <vector>

#include "engine/services/vibration.hpp"

namespace frontend {

class RumbleVibration final : public engine::VibrationDevice {
 public:
  void setRecorder(engine::RecordingVibration* recorder) { recorder_ = recorder; }
  // The gamepad to rumble (null: none).
  void setController(SDL_GameController* controller);
  SDL_GameController* controller() const { return controller_; }

  void pulse(int ms) override;
  void pattern(std::vector<int> offOnMs, int repeat) override;
  void defaultVibration() override;
  void cancel() override;

  // Advances a pattern (called once a frame).
  void update();

  // Strength (0..1) of a pulse of `ms` milliseconds.
  static float pulseStrength(int ms);
  static constexpr float kPatternStrength = 0.7f;
  static constexpr float kDefaultStrength = 0.8f;
  static constexpr int kDefaultMs = 80;
  // Gamepads barely move for shorter rumbles.
  static constexpr int kMinimumMs = 40;

 private:
  void rumble(float strength, int ms);

  engine::RecordingVibration* recorder_ = nullptr;
  SDL_GameController* controller_ = nullptr;
  std::vector<int> pattern_;
  int repeat_ = -1;
  std::size_t index_ = 0;
  Uint64 segmentEnd_ = 0;
  bool patternActive_ = false;
};

}  // namespace frontend

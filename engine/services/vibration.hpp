#pragma once
// Vibration: the interface the game's haptic feedback goes through, and a recorder used headless and
// in tests.
#include <string>
#include <vector>

namespace engine {

class VibrationDevice {
 public:
  virtual ~VibrationDevice();
  virtual void pulse(int ms) = 0;
  // Alternating off/on durations in milliseconds, starting with an off time. `repeat` is the index
  // in `offOnMs` to loop from, or -1 to play the pattern once.
  virtual void pattern(std::vector<int> offOnMs, int repeat) = 0;
  virtual void defaultVibration() = 0;
  virtual void cancel() = 0;
};

struct VibrationCall {
  std::string kind;          // "pulse", "pattern", "default" or "cancel"
  int ms = 0;                // pulse only
  std::vector<int> pattern;  // pattern only
  int repeat = -1;           // pattern only

  bool operator==(const VibrationCall&) const = default;
};

// Records every call in order and vibrates nothing.
class RecordingVibration final : public VibrationDevice {
 public:
  void pulse(int ms) override;
  void pattern(std::vector<int> offOnMs, int repeat) override;
  void defaultVibration() override;
  void cancel() override;

  const std::vector<VibrationCall>& calls() const { return calls_; }
  void clear() { calls_.clear(); }

 private:
  std::vector<VibrationCall> calls_;
};

}  // namespace engine

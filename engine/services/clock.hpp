#pragma once
// Wall clock that tests and the headless runner can move: real time plus an offset, or a fixed
// instant. Away-time and reminder logic read it instead of the system clock. Thread-safe.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace engine {

// "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC, milliseconds truncated toward the past).
std::string isoUtc(std::chrono::system_clock::time_point tp);
// "YYYYMMDD-HHMMSS" (UTC), for file names.
std::string compactUtc(std::chrono::system_clock::time_point tp);

class Clock {
 public:
  using time_point = std::chrono::system_clock::time_point;

  // The fixed instant if one is set, else the real time plus the accumulated offset.
  time_point now() const;
  // Moves the clock: the fixed instant if one is set, else the offset to real time.
  void advance(std::chrono::seconds by);
  // Stops the clock at `tp`; advance() then moves that instant.
  void setFixed(time_point tp);
  // Back to real time plus the offset (the offset accumulated by earlier advances is kept).
  void clearFixed();
  bool isFixed() const;
  std::chrono::seconds offset() const;

  // Seconds east of UTC of local time at `tp` (for example 3600 for UTC+1), from the system time
  // zone unless a fixed offset was set for tests.
  int utcOffsetSeconds(time_point tp) const;
  void setFixedUtcOffset(int seconds);
  void clearFixedUtcOffset();

 private:
  mutable std::mutex mutex_;
  std::chrono::seconds offset_{0};
  std::optional<time_point> fixed_;
  std::optional<int> fixedUtcOffset_;
};

}  // namespace engine

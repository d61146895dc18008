#pragma once
// Wall clock that tests and the headless runner can move: real time plus an offset, or a fixed
// instant. Away-time and reminder logic read it instead of the system clock. Thread-safe.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// An instant of the wall clock, counted in nanoseconds on every target: some standard libraries count
// the system clock in microseconds, and a scripted clock that moves by 1/60 s frames would then drift
// from the desktop's by the rounding of each frame.
using SysTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC, milliseconds truncated toward the past).
std::string isoUtc(SysTime tp);
// "YYYYMMDD-HHMMSS" (UTC), for file names.
std::string compactUtc(SysTime tp);

// The moments a clock may show: 1970-01-01 up to (not including) 2200-01-01 UTC. Well inside what the
// system clock's nanoseconds hold (about 1678 to 2262), so that the difference of any two of them, and
// any local offset or away time added to one, is exact. Times read from outside (the command line, a
// script, a stored date) are refused outside it; the clock itself stops at its ends.
inline constexpr SysTime kEarliestClock{};
inline constexpr SysTime kLatestClock{std::chrono::duration_cast<SysTime::duration>(
    std::chrono::sys_days{std::chrono::year{2200} / 1 / 1}.time_since_epoch())};
inline bool inClockRange(SysTime tp) { return tp >= kEarliestClock && tp < kLatestClock; }

// An instant written as "YYYY-MM-DDTHH:MM:SS", with optional fractional seconds (milliseconds are kept)
// and a zone: "Z", "+HH:MM" or "-HH:MM" (none means UTC). Fills `utcOffsetSeconds` with the zone's
// offset when given. Nothing for any other text, an impossible date (month 13, February 30, hour 24) or
// a moment outside the clock's range.
struct IsoInstant {
  SysTime time;
  int utcOffsetSeconds = 0;
};
std::optional<IsoInstant> parseIso(std::string_view text);

class Clock {
 public:
  using time_point = SysTime;

  // The fixed instant if one is set, else the real time plus the accumulated offset.
  time_point now() const;
  // Moves the clock: the fixed instant if one is set, else the offset to real time.
  void advance(std::chrono::seconds by);
  // Stops the clock at `tp`; advance() then moves that instant.
  void setFixed(time_point tp);
  // Time passing on a fixed clock, in steps finer than a second (the headless runner moves it by each
  // frame it plays, so that a scripted device's clock runs with the game). Nothing on the real clock:
  // real time passes by itself.
  void tick(std::chrono::nanoseconds by);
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

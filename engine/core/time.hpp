#pragma once
// Game time is counted in integer ticks so that waits and delayed calls never drift: a 2 s wait that
// starts on a frame boundary ends exactly 120 headless frames later.
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

using Ticks = std::int64_t;

// 600000 ticks a second: 1/60 s, 1/50 s (the fixed step), 1/30 s, 1/120 s and 1 ms are all whole.
inline constexpr Ticks kTicksPerSecond = 600000;
inline constexpr Ticks kFixedStepTicks = kTicksPerSecond / 50;  // 0.02 s
inline constexpr Ticks kHeadlessFrameTicks = kTicksPerSecond / 60;
// The longest game-time advance of one frame (0.33333334 s); after a hitch the rest is dropped.
inline constexpr Ticks kMaxFrameTicks = kTicksPerSecond / 3;

// Seconds to ticks, rounded to the nearest tick. Negative, NaN and absurdly large values are clamped
// (negative to 0 where a delay is meant, see nonNegativeTicks).
inline Ticks secondsToTicks(double seconds) {
  if (std::isnan(seconds)) return 0;
  constexpr double kLimit = static_cast<double>(std::numeric_limits<Ticks>::max() / 4);
  double t = seconds * static_cast<double>(kTicksPerSecond);
  if (t > kLimit) return static_cast<Ticks>(kLimit);
  if (t < -kLimit) return -static_cast<Ticks>(kLimit);
  return static_cast<Ticks>(std::llround(t));
}

inline Ticks nonNegativeTicks(double seconds) {
  Ticks t = secondsToTicks(seconds);
  return t < 0 ? 0 : t;
}

inline double ticksToSeconds(Ticks t) { return static_cast<double>(t) / static_cast<double>(kTicksPerSecond); }

}  // namespace engine

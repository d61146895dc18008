#pragma once
// Seeded pseudo-random numbers. The same seed gives the same sequence on every run and every
// platform: the generator is xoshiro256** seeded through splitmix64, and the mapping from bits
// to ranges is done here (integer ranges by rejection, so they are unbiased).
#include <array>
#include <cstdint>

#include "engine/core/types.hpp"

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed);
  void reseed(std::uint64_t seed);

  // The next 64 raw bits.
  std::uint64_t nextU64();

  // [a, b - 1]; a when a == b. With a > b the range is mirrored: [b + 1, a], so a is still
  // included and b still excluded.
  int rangeExclusive(int a, int b);
  // [a, b], uniform; the bounds are swapped when reversed.
  int rangeClosed(int a, int b);
  // [a, b], both ends included; the bounds are swapped when reversed.
  float range(float a, float b);
  // [0, 1], both ends included.
  float value();

  // A uniform point inside (or on) the unit circle.
  Vec2 insideUnitCircle();
  // A uniform direction (unit length).
  Vec3 onUnitSphere();

  // The bits-to-[0, 1] mapping used by value(): the top 24 bits k give k / (2^24 - 1), so 0
  // and 1 are both reachable and every step is equally likely.
  static float unitFromBits(std::uint64_t bits);

 private:
  std::array<std::uint64_t, 4> state_{};
};

}  // namespace engine

#include "engine/math/random.hpp"

#include <cmath>
#include <utility>

namespace engine {

namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

std::uint64_t splitmix64(std::uint64_t& s) {
  std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr std::uint64_t kUnitSteps = (std::uint64_t{1} << 24) - 1;

}  // namespace

Random::Random(std::uint64_t seed) { reseed(seed); }

void Random::reseed(std::uint64_t seed) {
  // splitmix64 never yields four zero words in a row, so the state is always valid.
  for (auto& word : state_) word = splitmix64(seed);
}

std::uint64_t Random::nextU64() {
  const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

int Random::rangeClosed(int a, int b) {
  if (a > b) std::swap(a, b);
  // At most 2^32 values, so the span fits in 64 bits without overflow.
  const auto span = static_cast<std::uint64_t>(std::int64_t{b} - std::int64_t{a}) + 1;
  // Reject the lowest (2^64 mod span) values so every residue is equally likely.
  const std::uint64_t threshold = (std::uint64_t{0} - span) % span;
  std::uint64_t x = nextU64();
  while (x < threshold) x = nextU64();
  return static_cast<int>(std::int64_t{a} + static_cast<std::int64_t>(x % span));
}

int Random::rangeExclusive(int a, int b) {
  if (a == b) return a;
  if (a < b) return rangeClosed(a, b - 1);
  return rangeClosed(b + 1, a);
}

float Random::unitFromBits(std::uint64_t bits) {
  const std::uint64_t k = bits >> 40;
  return static_cast<float>(static_cast<double>(k) / static_cast<double>(kUnitSteps));
}

float Random::value() { return unitFromBits(nextU64()); }

float Random::range(float a, float b) {
  if (a > b) std::swap(a, b);
  const std::uint64_t bits = nextU64();
  const std::uint64_t k = bits >> 40;
  if (k == kUnitSteps) return b;
  // Blend in double so b - a cannot overflow, then keep the rounded result inside [a, b].
  const double u = static_cast<double>(k) / static_cast<double>(kUnitSteps);
  const auto r = static_cast<float>(double{a} + (double{b} - double{a}) * u);
  return r < a ? a : (r > b ? b : r);
}

Vec2 Random::insideUnitCircle() {
  for (;;) {
    const Vec2 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
    if (p.x * p.x + p.y * p.y <= 1.0f) return p;
  }
}

Vec3 Random::onUnitSphere() {
  // A uniform point in the ball, pushed out to the surface; points too near the centre are
  // redrawn because their direction would be dominated by rounding.
  for (;;) {
    const Vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
    const float sqr = p.x * p.x + p.y * p.y + p.z * p.z;
    if (sqr <= 1.0f && sqr > 1e-4f) return p / std::sqrt(sqr);
  }
}

}  // namespace engine

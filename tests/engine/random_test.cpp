#include "engine/math/random.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// ---- Determinism ---------------------------------------------------------------------------

TEST(RandomDeterminism, SequenceIsFixedForASeed) {
  // xoshiro256** seeded by splitmix64; the values come from an independent transcription of
  // the published algorithms. They must never change: saved games and replays depend on them.
  struct Case {
    std::uint64_t seed;
    std::vector<std::uint64_t> first;
  };
  const std::vector<Case> cases = {
      {0, {0x99ec5f36cb75f2b4ull, 0xbf6e1f784956452aull, 0x1a5f849d4933e6e0ull,
           0x6aa594f1262d2d2cull}},
      {12345, {0xbe6a36374160d49bull, 0x214aaa0637a688c6ull, 0xf69d16de9954d388ull,
               0x0c60048c4e96e033ull}},
  };
  for (const auto& c : cases) {
    Random rng(c.seed);
    for (std::uint64_t expected : c.first) EXPECT_EQ(rng.nextU64(), expected) << "seed " << c.seed;
  }
}

TEST(RandomDeterminism, SameSeedSameDrawsAndReseedRestarts) {
  Random a(42);
  Random b(42);
  std::vector<float> first;
  for (int i = 0; i < 100; ++i) {
    const int ia = a.rangeExclusive(-50, 50);
    EXPECT_EQ(ia, b.rangeExclusive(-50, 50));
    const float fa = a.range(-3.0f, 7.0f);
    EXPECT_EQ(fa, b.range(-3.0f, 7.0f));
    first.push_back(fa);
    EXPECT_EQ(a.value(), b.value());
  }
  a.reseed(42);
  for (int i = 0; i < 100; ++i) {
    a.rangeExclusive(-50, 50);
    EXPECT_EQ(a.range(-3.0f, 7.0f), first[static_cast<std::size_t>(i)]);
    a.value();
  }

  Random c(43);
  Random d(42);
  int same = 0;
  for (int i = 0; i < 64; ++i) same += c.nextU64() == d.nextU64() ? 1 : 0;
  EXPECT_EQ(same, 0);
}

TEST(RandomDeterminism, ValueIsTheDocumentedMappingOfTheRawBits) {
  Random draws(7);
  Random raw(7);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(draws.value(), Random::unitFromBits(raw.nextU64()));
}

// ---- Bounds --------------------------------------------------------------------------------

// Draws n values and returns the distinct ones seen.
template <typename Fn>
std::set<int> distinctDraws(Fn draw, int n = 2000) {
  std::set<int> seen;
  for (int i = 0; i < n; ++i) seen.insert(draw());
  return seen;
}

TEST(RandomBounds, RangeExclusive) {
  Random rng(1);
  EXPECT_EQ(distinctDraws([&] { return rng.rangeExclusive(0, 2); }), (std::set<int>{0, 1}));
  EXPECT_EQ(distinctDraws([&] { return rng.rangeExclusive(-3, 1); }),
            (std::set<int>{-3, -2, -1, 0}));
  // Reversed: a is still included and b still excluded.
  EXPECT_EQ(distinctDraws([&] { return rng.rangeExclusive(5, 2); }), (std::set<int>{3, 4, 5}));
  EXPECT_EQ(distinctDraws([&] { return rng.rangeExclusive(1, 0); }), (std::set<int>{1}));
  for (int a : {0, -7, kIntMin, kIntMax}) EXPECT_EQ(rng.rangeExclusive(a, a), a);
  EXPECT_EQ(rng.rangeExclusive(kIntMax - 1, kIntMax), kIntMax - 1);
  EXPECT_EQ(rng.rangeExclusive(kIntMin + 1, kIntMin), kIntMin + 1);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_NE(rng.rangeExclusive(kIntMin, kIntMax), kIntMax);
    EXPECT_NE(rng.rangeExclusive(kIntMax, kIntMin), kIntMin);
  }
}

TEST(RandomBounds, RangeClosed) {
  Random rng(2);
  EXPECT_EQ(distinctDraws([&] { return rng.rangeClosed(0, 2); }), (std::set<int>{0, 1, 2}));
  EXPECT_EQ(distinctDraws([&] { return rng.rangeClosed(5, 2); }), (std::set<int>{2, 3, 4, 5}));
  EXPECT_EQ(distinctDraws([&] { return rng.rangeClosed(kIntMax - 1, kIntMax); }),
            (std::set<int>{kIntMax - 1, kIntMax}));
  EXPECT_EQ(distinctDraws([&] { return rng.rangeClosed(kIntMin + 1, kIntMin); }),
            (std::set<int>{kIntMin, kIntMin + 1}));
  for (int a : {0, -7, kIntMin, kIntMax}) EXPECT_EQ(rng.rangeClosed(a, a), a);
  // The full int range: both halves show up.
  const std::set<int> full = distinctDraws([&] { return rng.rangeClosed(kIntMin, kIntMax) < 0; });
  EXPECT_EQ(full, (std::set<int>{0, 1}));
}

TEST(RandomBounds, ReversedBoundsAreSwapped) {
  // Swapping means the very same draws as the forward call, not merely the same interval.
  Random forward(5);
  Random reversed(5);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(reversed.range(4.0f, -2.5f), forward.range(-2.5f, 4.0f));
    ASSERT_EQ(reversed.rangeClosed(9, -3), forward.rangeClosed(-3, 9));
  }
}

TEST(RandomBounds, FloatRangesAreClosed) {
  Random rng(3);
  for (int i = 0; i < 10000; ++i) {
    const float v = rng.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    const float r = rng.range(-2.5f, 4.0f);
    ASSERT_GE(r, -2.5f);
    ASSERT_LE(r, 4.0f);
    const float s = rng.range(4.0f, -2.5f);  // swapped
    ASSERT_GE(s, -2.5f);
    ASSERT_LE(s, 4.0f);
    const float huge = rng.range(-std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    ASSERT_TRUE(std::isfinite(huge));
  }
  EXPECT_EQ(rng.range(2.0f, 2.0f), 2.0f);
  EXPECT_EQ(rng.range(-0.5f, -0.5f), -0.5f);

  // Both ends are reachable: over a one-ulp range each end comes up about half the time.
  const float lo = 1.0f;
  const float hi = std::nextafter(1.0f, 2.0f);
  std::set<float> seen;
  for (int i = 0; i < 200; ++i) seen.insert(rng.range(lo, hi));
  EXPECT_EQ(seen, (std::set<float>{lo, hi}));
  seen.clear();
  for (int i = 0; i < 200; ++i) seen.insert(rng.range(hi, lo));
  EXPECT_EQ(seen, (std::set<float>{lo, hi}));

  // value() reaches 0 and 1 exactly, at the extremes of the raw bits.
  EXPECT_EQ(Random::unitFromBits(0), 0.0f);
  EXPECT_EQ(Random::unitFromBits(~std::uint64_t{0}), 1.0f);
  EXPECT_GT(Random::unitFromBits(std::uint64_t{1} << 40), 0.0f);
  EXPECT_LT(Random::unitFromBits(~std::uint64_t{0} - (std::uint64_t{1} << 40)), 1.0f);
}

TEST(RandomBounds, CircleAndSphere) {
  Random rng(4);
  Vec3 sum(0.0f);
  constexpr int kN = 10000;
  for (int i = 0; i < kN; ++i) {
    const Vec2 c = rng.insideUnitCircle();
    ASSERT_LE(c.x * c.x + c.y * c.y, 1.0f);
    const Vec3 s = rng.onUnitSphere();
    ASSERT_NEAR(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z), 1.0f, 1e-5f);
    sum += s;
  }
  // No preferred direction: each mean is within ~5 standard errors (0.577 / sqrt(N)) of 0.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum[k] / kN, 0.0f, 0.03f) << k;
}

// ---- Uniformity ----------------------------------------------------------------------------

double chiSquare(const std::vector<int>& counts, double expectedPerBin) {
  double chi = 0.0;
  for (int c : counts) chi += (c - expectedPerBin) * (c - expectedPerBin) / expectedPerBin;
  return chi;
}

// Fixed seeds, so the results are reproducible; the thresholds sit near the 1-in-a-million
// tail of the chi-square distribution, far above the typical value (about the bin count), but
// a biased mapping (for example a plain modulo on a narrow draw, or an off-by-one bin) lands
// far beyond them.
TEST(RandomUniformity, ChiSquare) {
  constexpr int kDraws = 200000;
  Random rng(20240601);

  {
    std::vector<int> counts(10, 0);
    for (int i = 0; i < kDraws; ++i) ++counts[static_cast<std::size_t>(rng.rangeExclusive(0, 10))];
    EXPECT_LT(chiSquare(counts, kDraws / 10.0), 46.0) << "rangeExclusive(0, 10)";
  }
  {
    std::vector<int> counts(7, 0);
    for (int i = 0; i < kDraws; ++i) ++counts[static_cast<std::size_t>(rng.rangeClosed(3, -3) + 3)];
    EXPECT_LT(chiSquare(counts, kDraws / 7.0), 40.0) << "rangeClosed(3, -3)";
  }
  {
    // A span of three quarters of 2^32: the top two bits of the offset are 0, 1 or 2 only.
    std::vector<int> counts(3, 0);
    const int lo = kIntMin;
    const int hi = static_cast<int>(std::int64_t{kIntMin} + (std::int64_t{3} << 30) - 1);
    for (int i = 0; i < kDraws; ++i) {
      const std::int64_t offset = std::int64_t{rng.rangeClosed(lo, hi)} - lo;
      ++counts[static_cast<std::size_t>(offset >> 30)];
    }
    EXPECT_LT(chiSquare(counts, kDraws / 3.0), 28.0) << "rangeClosed over 3 * 2^30 values";
  }
  {
    std::vector<int> counts(20, 0);
    for (int i = 0; i < kDraws; ++i) {
      const float v = rng.value();
      ++counts[static_cast<std::size_t>(std::min(19, static_cast<int>(v * 20.0f)))];
    }
    EXPECT_LT(chiSquare(counts, kDraws / 20.0), 64.0) << "value()";
  }
  {
    std::vector<int> counts(16, 0);
    for (int i = 0; i < kDraws; ++i) {
      const float v = rng.range(-8.0f, 8.0f);
      ++counts[static_cast<std::size_t>(std::min(15, static_cast<int>(v + 8.0f)))];
    }
    EXPECT_LT(chiSquare(counts, kDraws / 16.0), 57.0) << "range(-8, 8)";
  }
}

}  // namespace
}  // namespace engine

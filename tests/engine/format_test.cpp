/*
 * Checks the number-to-text functions of the engine against fixed expected strings and against
 * printf. The tables pin values whose text depends on rounding, on the switch to exponent form or
 * on a special value. Seeded random bit patterns then sweep the rest of the float and double
 * ranges, with %.7G and %.15G as the reference. Integers and the influence of the global C++
 * locale have tests of their own. formatNumber is run beside the typed functions, so both entry
 * points have to agree.
 */
#include "engine/math/format.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/random.hpp"

namespace engine {
namespace {

struct FloatCase {
  const char* expression;
  float value;
  const char* expected;
};

// The general format the game's texts were written against: 7 significant digits, fixed for
// decimal exponents -5 < X < 7, uppercase exponent form otherwise.
TEST(FormatFloat, ReferenceTable) {
  // Each input is the float nearest to the written expression, so the text shows what survives
  // rounding to 7 digits. 1.0f - 0.9f is about 0.10000002 and prints as 0.1, while 16777217 is not
  // representable, becomes 16777216 and prints as 1.677722E+07.
  const std::vector<FloatCase> cases = {
      {"1.9f", 1.9f, "1.9"},
      {"0.9999998f", 0.9999998f, "0.9999998"},
      {"1f/3f", 1.0f / 3.0f, "0.3333333"},
      {"100f/3f", 100.0f / 3.0f, "33.33333"},
      {"1f - 0.9f", 1.0f - 0.9f, "0.1"},
      {"2.3f * 3", 2.3f * 3, "6.9"},
      {"0.1f + 0.2f", 0.1f + 0.2f, "0.3"},
      {"12345678f", 12345678.0f, "1.234568E+07"},
      {"16777217f", 16777217.0f, "1.677722E+07"},
      {"1e9f", 1e9f, "1E+09"},
      // The nearest floats to 1e-4 and 1e-5 lie just below them; the exponent that picks the
      // notation is the one after rounding.
      {"0.0001f", 0.0001f, "0.0001"},
      {"0.00001f", 0.00001f, "1E-05"},
      {"-0f", -0.0f, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatFloat(c.value), c.expected) << c.expression;
    // formatNumber has to keep the float precision. Widened to double and printed with 15 digits,
    // 1.9f would read 1.89999997615814.
    EXPECT_EQ(formatNumber(c.value), c.expected) << c.expression;
  }
}

TEST(FormatFloat, NotationSwitchSignsAndExtremes) {
  // Pairs of rows sit on both sides of each notation switch: 9999999 stays fixed while 1e7 does
  // not, and X = -4 stays fixed while X = -5 does not. The sign of a NaN is dropped, but the sign
  // of an infinity is kept.
  const std::vector<FloatCase> cases = {
      {"0", 0.0f, "0"},
      {"100", 100.0f, "100"},
      {"1e6 (X = 6, still fixed)", 1e6f, "1000000"},
      {"9999999", 9999999.0f, "9999999"},
      {"1e7 (X = 7)", 1e7f, "1E+07"},
      {"1234567", 1234567.0f, "1234567"},
      {"123456.7", 123456.7f, "123456.7"},
      {"0.000123456789 (X = -4)", 0.000123456789f, "0.0001234568"},
      {"1.234567e-5 (X = -5)", 1.234567e-5f, "1.234567E-05"},
      {"1e-10", 1e-10f, "1E-10"},
      {"-1.5", -1.5f, "-1.5"},
      {"-1e-5", -1e-5f, "-1E-05"},
      {"-12345678", -12345678.0f, "-1.234568E+07"},
      {"largest float", std::numeric_limits<float>::max(), "3.402823E+38"},
      {"smallest denormal", std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
      {"NaN", std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {"-NaN", -std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {"+inf", std::numeric_limits<float>::infinity(), "Infinity"},
      {"-inf", -std::numeric_limits<float>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFloat(c.value), c.expected) << c.expression;
}

// Apart from the special values the format equals C's %.7G (%.15G for doubles), so compare
// against it over many bit patterns. The test process runs in the "C" locale.
TEST(FormatFloat, MatchesPrintfGeneralFormatOnRandomBitPatterns) {
  Random rng(2024);
  char buf[64];
  // Counts the values really compared, because the loops skip some and could otherwise pass
  // without testing much.
  int compared = 0;
  for (int i = 0; i < 20000; ++i) {
    const auto bits = static_cast<std::uint32_t>(rng.nextU64());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    // printf writes INF, NAN and -0 where formatFloat gives Infinity, NaN and 0, so these values
    // are left to the tables above.
    if (!std::isfinite(f) || f == 0.0f) continue;
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(f));
    ASSERT_EQ(formatFloat(f), buf) << "bits 0x" << std::hex << bits;
    ++compared;
  }
  // Values a game actually shows: a few thousandths up to a few million.
  for (int i = 0; i < 20000; ++i) {
    const float f = rng.range(-5e6f, 5e6f) * std::pow(10.0f, -static_cast<float>(rng.rangeClosed(0, 9)));
    if (f == 0.0f) continue;
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(f));
    ASSERT_EQ(formatFloat(f), buf) << f;
    ++compared;
  }
  EXPECT_GT(compared, 30000);
}

TEST(FormatDouble, FifteenDigitsSameRules) {
  struct Case {
    double value;
    const char* expected;
  };
  // The fixed form reaches one digit count further than for floats: 1e14 has X = 14 and is written
  // out, 1e15 has X = 15 and takes an exponent. 0.1 + 0.2 is 0.30000000000000004, which 15 digits
  // round back to 0.3.
  const std::vector<Case> cases = {
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {200.0 / 3.0, "66.6666666666667"},
      {1e14, "100000000000000"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {1234567890123456.0, "1.23456789012346E+15"},
      {1e-5, "1E-05"},
      {0.0001, "0.0001"},
      {1e300, "1E+300"},
      {-2.5, "-2.5"},
      {-0.0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDouble(c.value), c.expected);
    EXPECT_EQ(formatNumber(c.value), c.expected);
  }

  Random rng(99);
  char buf[64];
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = rng.nextU64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d) || d == 0.0) continue;
    std::snprintf(buf, sizeof buf, "%.15G", d);
    ASSERT_EQ(formatDouble(d), buf) << "bits 0x" << std::hex << bits;
  }
}

TEST(FormatInt, PlainDigitsWithLeadingMinus) {
  struct Case {
    std::int64_t value;
    const char* expected;
  };
  // The smallest int64 is the hard row: its magnitude, 9223372036854775808, does not fit in an
  // int64, so negating the value first would overflow.
  const std::vector<Case> cases = {
      {0, "0"},
      {1234567, "1234567"},
      {-5, "-5"},
      {std::numeric_limits<std::int32_t>::max(), "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatInt(c.value), c.expected);
  EXPECT_EQ(formatNumber(-5), "-5");
  EXPECT_EQ(formatNumber(std::int64_t{1234567}), "1234567");
}

// A process-wide locale with a comma separator and digit grouping must not leak into the
// output.
class CommaPunct : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The string holds one char of value 3, meaning groups of three digits repeated to the left. A
  // stream using this locale would write 1234567 as 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

TEST(FormatLocale, AlwaysUsesAPointAndNoGrouping) {
  // The new locale takes ownership of the facet and deletes it with its last user, so there is no
  // delete here. global() returns the locale it replaces, which is needed for the restore below.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  const std::string f = formatFloat(1234.5f);
  const std::string d = formatDouble(0.25);
  const std::string i = formatInt(1234567);
  // Restored before the checks, so that neither the test framework's messages nor later tests run
  // under the comma locale.
  std::locale::global(previous);
  EXPECT_EQ(f, "1234.5");
  EXPECT_EQ(d, "0.25");
  EXPECT_EQ(i, "1234567");
}

}  // namespace
}  // namespace engine

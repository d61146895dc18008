// Prints what <charconv> makes of a fixed set of numbers and texts, and a digest of a large random set:
// built for the desktop and for the web, the two outputs must be the same bytes (the web build's
// floating-point conversions are our own, see cmake/web/compat/).
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace {

// Running hash state that the mix calls share. Each step builds on the last, so the same texts in
// another order give another digest.
std::uint64_t digest = 1469598103934665603ull;
void mix(std::string_view text) {
  for (unsigned char c : text) digest = (digest ^ c) * 1099511628211ull;
  // A closing byte marks where a text ends, so "1" then "23" does not hash like "12" then "3".
  // Printed numbers are ASCII and cannot contain 0xff.
  digest = (digest ^ 0xff) * 1099511628211ull;
}

// Without a format or precision, to_chars picks the fewest digits that read back to the same
// value, in fixed or scientific form, whichever is shorter: 100.0 gives "100", 1e15 gives "1e+15".
template <class T>
std::string shortest(T v) {
  char buf[128];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero, so the end pointer sets the length.
  return std::string(buf, r.ptr);
}

// The precision counts digits after the point: a third with 6 gives "3.333333e-01".
template <class T>
std::string scientific(T v, int precision) {
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision);
  return std::string(buf, r.ptr);
}

// Bits must be an unsigned integer as wide as T, since its size decides how many bytes are copied
// out of v. Printing bits rather than a decimal keeps -0.0 apart from 0.0 and doesn't lean on
// printf's own float formatting.
template <class T, class Bits>
std::string parsed(std::string_view text) {
  T v = T(-12345);  // left alone on failure
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  Bits bits;
  std::memcpy(&bits, &v, sizeof bits);
  char out[96];
  // The error by name: its number differs between C libraries.
  const char* ec = r.ec == std::errc{}                      ? "ok"
                   : r.ec == std::errc::invalid_argument    ? "invalid"
                   : r.ec == std::errc::result_out_of_range ? "out-of-range"
                                                            : "other";
  // "used" is how many characters were consumed: "1.5e+3x" gives 6, while "1e" gives 1 because an
  // exponent without digits is not part of the number.
  std::snprintf(out, sizeof out, "used %d %s bits %llx", static_cast<int>(r.ptr - text.data()), ec,
                static_cast<unsigned long long>(bits));
  return out;
}

}  // namespace

int main() {
  const double doubles[] = {0.0,
                            -0.0,
                            1.0,
                            0.1,
                            100.0,
                            123456.0,
                            1e15,
                            1e16,
                            1.5e17,
                            1e22,
                            1.2345678901234568e20,
                            1e-5,
                            0.001,
                            3e-7,
                            12345678.0,
                            5e-324,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            2.5,
                            1.0 / 3.0,
                            1e21,
                            9.999999999999999e22};
  // 16777216 is 2^24, where floats stop holding every integer; 1e-45f becomes the smallest
  // subnormal.
  const float floats[] = {0.0f,
                          -0.0f,
                          1e10f,
                          3.4e38f,
                          1e-45f,
                          0.1f,
                          123456792.f,
                          16777216.f,
                          1e7f,
                          1.5e-3f,
                          0.3f,
                          1.0f / 3.0f,
                          2.9f,
                          1.7470760345458984f,
                          -20.456024169921875f,
                          45.000004f,
                          5.97724e-07f};
  for (double d : doubles) std::printf("%s | %s\n", shortest(d).c_str(), scientific(d, 6).c_str());
  for (float f : floats) std::printf("%s | %s\n", shortest(f).c_str(), scientific(f, 3).c_str());
  // Several texts sit on float limits: 16777217 lies halfway between two floats and goes to the
  // even one, 16777216, yet is exact as a double; 3.4028236e38 is out of range for float only.
  const char* texts[] = {"1",
                         "-1",
                         "+1",
                         " 1",
                         "1e",
                         "1.5e+",
                         "1.5e+3x",
                         ".5",
                         "5.",
                         ".",
                         "-",
                         "inf",
                         "-INF",
                         "infinity",
                         "infinit",
                         "nan",
                         "-nan",
                         "nan(123)",
                         "nan(",
                         "0x10",
                         "1e400",
                         "-1e400",
                         "1e-400",
                         "1e-320",
                         "3.4028236e38",
                         "0.000001",
                         "123456789012345678901234567890",
                         "2.9",
                         "16777217",
                         "1.00000005960464477539062"};
  for (const char* t : texts)
    std::printf("%-28s float %s | double %s\n", t, parsed<float, std::uint32_t>(t).c_str(),
                parsed<double, std::uint64_t>(t).c_str());

  // Every bit pattern class: random floats and doubles, printed shortest and read back.
  std::mt19937_64 random(7);
  // The standard fixes this generator's output for a given seed, so both builds draw the same
  // numbers.
  int mismatches = 0;
  for (int i = 0; i < 100000; ++i) {
    const std::uint32_t u = static_cast<std::uint32_t>(random());
    float f;
    std::memcpy(&f, &u, sizeof f);
    // Only NaN differs from itself. Its text need not carry its payload bits, so it could not be
    // expected to read back exactly.
    if (f != f) continue;
    const std::string text = shortest(f);
    mix(text);
    float back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    // Comparing bytes also catches a lost sign on zero, which == would accept.
    if (std::memcmp(&back, &f, sizeof f) != 0) ++mismatches;
    // Here i is a multiple of 16, so the precision cycles through 0, 4 and 8.
    if (i % 16 == 0) mix(scientific(f, i % 12));
  }
  // The doubles continue the same generator and digest, so changing the number of draws above
  // changes these inputs too.
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t u = random();
    double d;
    std::memcpy(&d, &u, sizeof d);
    if (d != d) continue;
    const std::string text = shortest(d);
    mix(text);
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    if (std::memcmp(&back, &d, sizeof d) != 0) ++mismatches;
  }
  std::printf("digest %016llx, %d did not read back\n", static_cast<unsigned long long>(digest), mismatches);
  // The exit status reflects only the read-back check; differences between builds show up by
  // comparing the outputs.
  return mismatches == 0 ? 0 : 1;
}

/*
 * Turns floats, doubles and 64-bit integers into text. Both floating-point entry points share one
 * routine and differ only in digit count. It first rounds to scientific form, then takes the
 * digits and the exponent apart and lays them out again, so the choice of notation rests on the
 * rounded value. Integers go straight through std::to_chars.
 */
#include "engine/math/format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace engine {

namespace {

// General format with `digits` significant digits (see format.hpp). std::to_chars does the
// correctly rounded digit generation independent of the locale; the layout is done here.
std::string formatGeneral(double v, int digits) {
  // NaN and infinities must leave here: their to_chars text has no exponent part for the parsing
  // below to find.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0.0 ? "-Infinity" : "Infinity";
  if (v == 0.0) return "0";  // also -0

  // Scientific with digits - 1 decimals: "d.ddd...e[+-]XX".
  std::array<char, 64> buf{};
  // The sign is dropped here and put back at layout. With 7 digits, 12345678 becomes 1.234568e+07.
  const auto res =
      std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v), std::chars_format::scientific,
                    digits - 1);
  if (res.ec != std::errc()) return "NaN";  // cannot happen with this buffer size
  const std::string_view sci(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));

  const std::size_t ePos = sci.find('e');
  std::string mantissa;
  mantissa.reserve(static_cast<std::size_t>(digits));
  for (std::size_t i = 0; i < ePos; ++i) {
    if (sci[i] != '.') mantissa.push_back(sci[i]);
  }
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

  int exponent = 0;
  std::size_t expStart = ePos + 1;
  const bool negExp = sci[expStart] == '-';
  // std::from_chars rejects a leading '+', so the sign is skipped and applied by hand.
  if (sci[expStart] == '+' || sci[expStart] == '-') ++expStart;
  std::from_chars(sci.data() + expStart, sci.data() + sci.size(), exponent);
  if (negExp) exponent = -exponent;

  std::string out;
  if (v < 0.0) out.push_back('-');

  if (exponent > -5 && exponent < digits) {
    if (exponent < 0) {
      out += "0.";
      // 0.00012 has exponent -4 and mantissa "12": three zeros go in between.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += mantissa;
    } else {
      const auto intDigits = static_cast<std::size_t>(exponent) + 1;
      // 1500 has mantissa "15" and four integer digits, so two stripped zeros come back; 12.5
      // ("125", two integer digits) is split instead.
      if (mantissa.size() <= intDigits) {
        out += mantissa;
        out.append(intDigits - mantissa.size(), '0');
      } else {
        out.append(mantissa, 0, intDigits);
        out.push_back('.');
        out.append(mantissa, intDigits, std::string::npos);
      }
    }
    return out;
  }

  out.push_back(mantissa[0]);
  if (mantissa.size() > 1) {
    out.push_back('.');
    out.append(mantissa, 1, std::string::npos);
  }
  out.push_back('E');
  out.push_back(exponent < 0 ? '-' : '+');
  const int absExp = exponent < 0 ? -exponent : exponent;
  if (absExp < 10) out.push_back('0');
  out += std::to_string(absExp);
  return out;
}

}  // namespace

// Widening is exact; rounding to 7 digits hides the float's binary error, so 0.1f prints as "0.1".
std::string formatFloat(float v) { return formatGeneral(static_cast<double>(v), 7); }

std::string formatDouble(double v) { return formatGeneral(v, 15); }

std::string formatInt(std::int64_t v) {
  // The longest value, the int64 minimum, takes 20 characters, so the conversion cannot run out of
  // room.
  std::array<char, 24> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), res.ptr);
}

}  // namespace engine

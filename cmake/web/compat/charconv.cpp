// The floating-point conversions of <charconv> for the web build (see charconv beside this file).
#include <charconv>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include <fmt/format.h>

_LIBCPP_BEGIN_NAMESPACE_STD
namespace {

to_chars_result put(char* first, char* last, const char* text, size_t n) {
  if (static_cast<size_t>(last - first) < n) return {last, errc::value_too_large};
  memcpy(first, text, n);
  return {first + n, errc{}};
}

// The shortest digits that read back as `value` (fmt's Dragonbox), laid out as the standard asks of
// to_chars: fixed or scientific as `fmt` allows, the shorter of the two when both are, fixed on a tie.
template <class T>
to_chars_result shortest(char* first, char* last, T value, chars_format fmt) {
  if (isnan(value)) return signbit(value) ? put(first, last, "-nan", 4) : put(first, last, "nan", 3);
  string out;
  if (signbit(value)) out += '-';
  if (isinf(value)) return out += "inf", put(first, last, out.data(), out.size());
  if (fmt == chars_format::hex) return out = fmt::format("{:a}", value), put(first, last, out.data(), out.size());
  if (value == 0) {
    out += (fmt == chars_format::scientific) ? "0e+00" : "0";
    return put(first, last, out.data(), out.size());
  }
  const auto dec = fmt::detail::dragonbox::to_decimal(fabs(value));
  const string digits = to_string(static_cast<uint64_t>(dec.significand));
  const int n = static_cast<int>(digits.size());
  const int e = dec.exponent;  // value = digits * 10^e
  const int sciExp = e + n - 1;

  string sci = digits.substr(0, 1);
  if (n > 1) sci += '.' + digits.substr(1);
  sci += sciExp < 0 ? "e-" : "e+";
  const int absExp = sciExp < 0 ? -sciExp : sciExp;
  if (absExp < 10) sci += '0';
  sci += to_string(absExp);

  string fixed;
  if (e >= 0) {
    fixed = digits + string(static_cast<size_t>(e), '0');
  } else if (n + e > 0) {
    fixed = digits.substr(0, static_cast<size_t>(n + e)) + '.' + digits.substr(static_cast<size_t>(n + e));
  } else {
    fixed = "0." + string(static_cast<size_t>(-(n + e)), '0') + digits;
  }
  const bool useFixed = fmt == chars_format::fixed || (fmt != chars_format::scientific && fixed.size() <= sci.size());
  // A whole number past the digits that read back is printed exactly, as the desktop's library does
  // ("123456789012345683968", not "...680000"); it has as many characters as the zero-padded form.
  if (useFixed && e > 0) fixed = fmt::format("{:.0f}", fabs(value));
  out += useFixed ? fixed : sci;
  return put(first, last, out.data(), out.size());
}

template <class T>
to_chars_result withPrecision(char* first, char* last, T value, chars_format fmt, int precision) {
  if (precision < 0) precision = 6;
  string out;
  switch (fmt) {
    case chars_format::scientific:
      out = fmt::format("{:.{}e}", value, precision);
      break;
    case chars_format::fixed:
      out = fmt::format("{:.{}f}", value, precision);
      break;
    case chars_format::hex:
      out = fmt::format("{:.{}a}", value, precision);
      break;
    default:
      out = fmt::format("{:.{}g}", value, precision);
      break;
  }
  return put(first, last, out.data(), out.size());
}

// The standard's subject sequence: an optional '-', then "inf", "infinity", "nan", "nan(chars)" (any
// case), or digits with an optional point and an optional exponent. Returns its length, 0 for none.
size_t subject(const char* p, const char* end, chars_format fmt) {
  const char* s = p;
  if (s < end && *s == '-') ++s;
  auto ieq = [&](const char* at, const char* word) {
    const size_t n = strlen(word);
    if (static_cast<size_t>(end - at) < n) return false;
    for (size_t i = 0; i < n; ++i)
      if ((at[i] | 0x20) != word[i]) return false;
    return true;
  };
  if (ieq(s, "infinity")) return static_cast<size_t>(s + 8 - p);
  if (ieq(s, "inf")) return static_cast<size_t>(s + 3 - p);
  if (ieq(s, "nan")) {
    const char* q = s + 3;
    if (q < end && *q == '(') {
      const char* r = q + 1;
      while (r < end && (isalnum(static_cast<unsigned char>(*r)) || *r == '_')) ++r;
      if (r < end && *r == ')') return static_cast<size_t>(r + 1 - p);
    }
    return static_cast<size_t>(q - p);
  }
  const char* q = s;
  size_t mantissaDigits = 0;
  while (q < end && *q >= '0' && *q <= '9') ++q, ++mantissaDigits;
  if (q < end && *q == '.') {
    ++q;
    while (q < end && *q >= '0' && *q <= '9') ++q, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return 0;
  if (q < end && (*q == 'e' || *q == 'E') && fmt != chars_format::fixed) {
    const char* r = q + 1;
    if (r < end && (*r == '+' || *r == '-')) ++r;
    const char* digitsStart = r;
    while (r < end && *r >= '0' && *r <= '9') ++r;
    if (r > digitsStart)
      q = r;
    else if (fmt == chars_format::scientific)
      return 0;
  } else if (fmt == chars_format::scientific) {
    return 0;
  }
  return static_cast<size_t>(q - p);
}

template <class T>
from_chars_result parse(const char* first, const char* last, T& value, chars_format fmt) {
  const size_t n = subject(first, last, fmt);
  if (n == 0) return {first, errc::invalid_argument};
  const string text(first, n);
  const bool negative = text[0] == '-';
  const size_t letters = negative ? 1 : 0;
  if ((text[letters] | 0x20) == 'n') {  // the C library drops the sign of a NaN
    value = copysign(numeric_limits<T>::quiet_NaN(), negative ? T(-1) : T(1));
    return {first + n, errc{}};
  }
  errno = 0;
  char* stop = nullptr;
  T v;
  if constexpr (is_same_v<T, float>)
    v = strtof(text.c_str(), &stop);
  else
    v = strtod(text.c_str(), &stop);
  // Out of range is a finite text that overflows to infinity or underflows to zero; the C library also
  // flags results that are merely subnormal, which from_chars returns.
  if (errno == ERANGE && (v == 0 || isinf(v))) return {first + n, errc::result_out_of_range};
  value = v;
  return {first + n, errc{}};
}

}  // namespace

to_chars_result to_chars(char* first, char* last, float value) {
  return shortest(first, last, value, chars_format::general);
}
to_chars_result to_chars(char* first, char* last, double value) {
  return shortest(first, last, value, chars_format::general);
}
to_chars_result to_chars(char* first, char* last, float value, chars_format fmt) {
  return shortest(first, last, value, fmt);
}
to_chars_result to_chars(char* first, char* last, double value, chars_format fmt) {
  return shortest(first, last, value, fmt);
}
to_chars_result to_chars(char* first, char* last, float value, chars_format fmt, int precision) {
  return withPrecision(first, last, value, fmt, precision);
}
to_chars_result to_chars(char* first, char* last, double value, chars_format fmt, int precision) {
  return withPrecision(first, last, value, fmt, precision);
}
from_chars_result from_chars(const char* first, const char* last, float& value, chars_format fmt) {
  return parse(first, last, value, fmt);
}
from_chars_result from_chars(const char* first, const char* last, double& value, chars_format fmt) {
  return parse(first, last, value, fmt);
}

_LIBCPP_END_NAMESPACE_STD

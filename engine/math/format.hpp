#pragma once
// Number -> text in the general format the game logic's texts were written against.
//
// Floats: rounded to 7 significant digits (doubles: 15), trailing zeros dropped. Fixed notation
// when the decimal exponent X of the rounded value satisfies -5 < X < digits, otherwise
// d.ddddddE+XX (uppercase E, explicit sign, at least two exponent digits). -0 prints as "0",
// NaN as "NaN", infinities as "Infinity" / "-Infinity". The decimal separator is always '.',
// whatever the process locale. Integers: plain digits with a leading '-', no grouping.
#include <cstdint>
#include <string>

namespace engine {

std::string formatFloat(float v);
std::string formatDouble(double v);
std::string formatInt(std::int64_t v);

inline std::string formatNumber(int v) { return formatInt(v); }
inline std::string formatNumber(std::int64_t v) { return formatInt(v); }
inline std::string formatNumber(float v) { return formatFloat(v); }
inline std::string formatNumber(double v) { return formatDouble(v); }

}  // namespace engine

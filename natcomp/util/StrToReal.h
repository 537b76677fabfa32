// Conversion of decimal text to 64-bit and 32-bit reals.
//
// The text is an optional run of blanks (space or TAB), an optional sign, a
// mantissa of digits with at most one ".", and an optional exponent ("E" or
// "e", an optional sign, digits); it must end right after the number.  At
// most 18 significant digits are used; the number is scaled by a power of
// ten in 80-bit extended precision and rounded once to the result type.
// The range limits are exact decimal limits: a number whose magnitude lies
// below the smallest positive value of the type, or above its largest, is
// out of range (it is not rounded to zero or to the limit).
#pragma once

#include <cstdint>
#include <span>

namespace StrToReal {

// Result codes.
inline constexpr std::uint8_t kDone = 0;         // converted
inline constexpr std::uint8_t kOutOfRange = 1;   // double: signed 0 or infinity; single: 0
inline constexpr std::uint8_t kWrongFormat = 2;  // double: unchanged; single: 0
inline constexpr std::uint8_t kEmpty = 3;        // nothing but blanks; double: unchanged; single: 0

// Converts the text (up to its first NUL or the end of the array) to a
// double.  Out of range: +0.0 or -0.0 below the smallest denormal,
// +infinity or -infinity above the largest double.  A text without a
// significant digit ("0", "-0.0", ".") gives a zero of its sign.
void StrToLongReal(std::span<const char> text, double& x, std::uint8_t& res);

// Converts the text to a single through StrToLongReal; a double whose
// magnitude is above the largest single or non-zero and below the smallest
// positive single is out of range.  Whenever res is not kDone, r is 0.
void StrToRealChecked(std::span<const char> text, float& r, std::uint8_t& res);

void Init();

}  // namespace StrToReal

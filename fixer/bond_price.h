#pragma once
// The arithmetic of the bond price fix and the "###.##" field of its echo
// line. Pure functions.
//
// A price x becomes its whole part (cut toward zero, a 16-bit integer) plus
// its fraction times 320 / 1000: decimal fractions become 32nds, 98.5 gives
// 98.16. Every step is carried out with a 64-bit significand and rounded to
// single precision (nearest, ties to even) only when stored: the fraction
// (exact), the scaled fraction, the converted price.

#include <optional>
#include <string>

namespace fixer {

// The converted price; nullopt when the whole part does not fit 16 bits
// (x >= 32768 or x <= -32769, or not a number), which the caller reports as
// "Overflow".
std::optional<float> ConvertBondPrice(float price);

// The price in the field "###.##": rounded to two decimals from the exact
// value of the float, a 5 in the third decimal away from zero. Six
// characters when the integer digits and a minus sign fit three positions
// (blanks in front), else "%" then the sign, digits, point and decimals. A
// negative price that rounds to zero keeps its minus sign ("-0.00").
std::string FormatPriceField(float price);

}  // namespace fixer

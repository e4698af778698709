#pragma once
// The arithmetic of the bond price fix and the "###.##" field of its echo
// line. Pure functions.
//
// A price x becomes its whole part (cut toward zero, a 16-bit integer) plus
// its fraction times 320 / 1000: decimal fractions become 32nds, 98.5 gives
// 98.16. Each working value is rounded to single precision (nearest, ties to
// even) only when it is stored: the fraction (exact), the scaled fraction,
// the converted price. The steps between are carried out in double, which
// gives the same result as any wider format: the product fraction x 320 and
// the final sum are exact in 53 bits, and no quotient by 1000 lies close
// enough to a halfway point between two floats for its rounding to 53 bits
// to change its rounding to 24 (docs/design.md has the argument).

#include <cstdint>
#include <optional>
#include <string>

namespace fixer {

// The converted price; nullopt when the whole part does not fit 16 bits
// (x >= 32768 or x <= -32769, or not a number), which the caller reports as
// "Overflow".
std::optional<float> ConvertBondPrice(float price);

// The same steps with the intermediate results carried in `Wide` (float,
// double, long double or a quad type). ConvertBondPrice is the double form;
// the others let the tests show that a wider format changes nothing and a
// narrower one does.
template <typename Wide>
std::optional<float> ConvertBondPriceIn(float price) {
  // Also refuses NaN, which compares false both ways.
  if (!(price < 32768.0f && price > -32769.0f)) return std::nullopt;
  // The constants of the procedure are single precision.
  constexpr float kThirtySecondsScale = 320.0f;
  constexpr float kDecimalScale = 1000.0f;
  const auto whole = static_cast<std::int16_t>(price);       // cut toward zero
  const float fraction = price - static_cast<float>(whole);  // exact
  const Wide product = static_cast<Wide>(fraction) * static_cast<Wide>(kThirtySecondsScale);
  const auto scaled = static_cast<float>(product / static_cast<Wide>(kDecimalScale));
  return static_cast<float>(static_cast<Wide>(whole) + static_cast<Wide>(scaled));
}

// The price in the field "###.##": rounded to two decimals from the exact
// value of the float, a 5 in the third decimal away from zero. Six
// characters when the integer digits and a minus sign fit three positions
// (blanks in front), else "%" then the sign, digits, point and decimals. A
// negative price that rounds to zero keeps its minus sign ("-0.00").
std::string FormatPriceField(float price);

}  // namespace fixer

#include "fixer/bond_price.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace fixer {
namespace {

// The price times 100, rounded half away from zero, from the exact binary
// value of the float (|price| < 2^24, so the result fits 64 bits).
std::uint64_t RoundedCents(float price) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(price);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint64_t significand = bits & 0x7FFFFF;
  int exponent = 0;  // value = significand * 2^exponent
  if (biased == 0) {
    exponent = -149;
  } else {
    significand |= 0x800000;
    exponent = biased - 150;
  }
  const std::uint64_t hundredfold = significand * 100;  // below 2^31
  if (exponent >= 0) return hundredfold << exponent;
  const int shift = -exponent;
  // Below half of 2^shift, the value rounds to 0.
  if (shift >= 33) return 0;
  const std::uint64_t whole = hundredfold >> shift;
  const std::uint64_t rest = hundredfold & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return rest >= half ? whole + 1 : whole;
}

}  // namespace

std::optional<float> ConvertBondPrice(float price) { return ConvertBondPriceIn<double>(price); }

std::string FormatPriceField(float price) {
  const bool negative = price < 0.0f;
  const std::uint64_t cents = RoundedCents(std::fabs(price));
  // Digits from the right: two decimals, the point, the integer digits.
  char text[32];
  char* first = text + sizeof text;
  std::uint64_t rest = cents;
  *--first = static_cast<char>('0' + rest % 10);
  rest /= 10;
  *--first = static_cast<char>('0' + rest % 10);
  rest /= 10;
  *--first = '.';
  do {
    *--first = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) *--first = '-';
  // Integer digits and sign: three positions, else the field widens.
  const auto width = text + sizeof text - first - 3;
  if (width > 3) {
    *--first = '%';
  } else {
    while (text + sizeof text - first < 6) *--first = ' ';
  }
  return std::string(first, text + sizeof text);
}

}  // namespace fixer

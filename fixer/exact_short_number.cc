#include "fixer/exact_short_number.h"

#include <array>
#include <bit>

#include "fixer/decimal_digits.h"

namespace fixer {
namespace {

constexpr std::array<std::uint32_t, 8> kPowersOfFive = {1, 5, 25, 125, 625, 3125, 15625, 78125};

}  // namespace

// A whole part W and a fraction F / 2^g is F x 5^g / 10^g: exactly g
// decimals.
char* WriteExactShort(char* out, std::uint32_t m, int e) {
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  e += zeros;
  if (e >= 0) {
    if (e > 23 || m > (9'999'999u >> e)) return nullptr;
    const std::uint32_t whole = m << e;
    return WriteFixedDigits(out, whole, DecimalLength(whole));
  }
  const int decimals = -e;
  if (decimals > 7) return nullptr;
  const std::uint32_t whole = m >> decimals;
  const std::uint32_t fraction = m & ((std::uint32_t{1} << decimals) - 1);
  if (whole != 0) {
    const int length = DecimalLength(whole);
    if (length + decimals > 7) return nullptr;
    out = WriteFixedDigits(out, whole, length);
  }
  *out++ = '.';
  return WriteFixedDigits(out, fraction * kPowersOfFive[decimals], decimals);
}

}  // namespace fixer

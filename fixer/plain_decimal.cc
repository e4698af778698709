#include "fixer/plain_decimal.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace fixer {
namespace {

// The general syntax counts at most 18 significant digits; a field with
// more is left to it.
constexpr int kMaxDigits = 18;

constexpr std::array<double, kMaxDigits + 1> kPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

}  // namespace

// The general syntax gives such a field the value significand /
// 10^decimals, nearest double, then nearest single. With the significand
// within 2^53 and at most 18 decimals both operands are exact doubles, so
// one IEEE division is that nearest double. A value of at most 10^18 is
// far inside the single range.
std::optional<float> ParsePlainDecimal(std::string_view field) {
  const std::size_t size = field.size();
  const std::size_t first = size != 0 && field[0] == '-' ? 1 : 0;
  // The counts follow from where the point stands, so the loop only
  // gathers the digits.
  std::size_t point = size;
  std::uint64_t significand = 0;
  for (std::size_t i = first; i < size; ++i) {
    const auto digit = static_cast<unsigned>(static_cast<std::uint8_t>(field[i]) - '0');
    if (digit < 10) {
      significand = significand * 10 + digit;
    } else if (field[i] == '.' && point == size) {
      point = i;
    } else {
      return std::nullopt;
    }
  }
  const std::size_t decimals = point == size ? 0 : size - 1 - point;
  const std::size_t digits = size - first - (point == size ? 0 : 1);
  if (digits == 0 || digits > kMaxDigits) return std::nullopt;
  if (significand > (std::uint64_t{1} << 53)) return std::nullopt;
  // Zero, and negative zero, read as +0.
  if (significand == 0) return 0.0f;
  const float value = static_cast<float>(static_cast<double>(significand) / kPowersOfTen[decimals]);
  return first != 0 ? -value : value;
}

}  // namespace fixer

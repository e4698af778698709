#include "fixer/plain_decimal_parse.h"

#include <array>
#include <cstdint>

namespace fixer {
namespace {

constexpr std::array<double, 16> kPowersOfTen = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

// At most 15 digits are below 2^53, so the digits and the power of ten are
// exact doubles and one division gives the nearest double, which the number
// syntax then rounds to the nearest single: the same two steps.
std::optional<float> ParsePlainDecimal(std::string_view field) {
  std::size_t at = field.starts_with('-') ? 1 : 0;
  const bool negative = at == 1;
  std::uint64_t digits = 0;
  int count = 0;
  int decimals = -1;  // none: no point met
  for (; at < field.size(); ++at) {
    const char c = field[at];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      ++count;
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return std::nullopt;
    }
  }
  if (count == 0 || count > 15) return std::nullopt;
  // A negative zero is zero.
  if (digits == 0) return 0.0f;
  const double magnitude =
      decimals > 0 ? static_cast<double>(digits) / kPowersOfTen[static_cast<std::size_t>(decimals)]
                   : static_cast<double>(digits);
  const auto value = static_cast<float>(magnitude);
  return negative ? -value : value;
}

}  // namespace fixer

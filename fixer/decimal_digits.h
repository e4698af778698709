#pragma once
// Decimal digits made eight at a time in one 64-bit word: the number
// writers' digit steps (number_text, exact_short_number).

#include <bit>
#include <cstdint>
#include <cstring>

namespace fixer {

// The 8 decimal digits of `value` (below 10^8, leading zeros kept) as the
// bytes of one word, the first digit in the lowest byte: 8 digits at once,
// by lanes, with no loop. The value is split into two 4-digit halves in
// 32-bit lanes, each into two 2-digit quarters in 16-bit lanes, each into
// its two digits in bytes. 5243 / 2^19 is 1/100 and 103 / 2^10 is 1/10
// exactly enough for lanes below 10^4 and 10^2.
inline std::uint64_t EightDigits(std::uint32_t value) {
  const std::uint64_t halves = (value / 10000) | (std::uint64_t{value % 10000} << 32);
  const std::uint64_t hundreds = ((halves * 5243) >> 19) & 0x0000007F0000007F;
  const std::uint64_t quarters = hundreds | ((halves - hundreds * 100) << 16);
  const std::uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000F;
  const std::uint64_t digits = tens | ((quarters - tens * 10) << 8);
  return digits + 0x3030303030303030;
}

// Writes the last `count` (1 to 8) of the 8 digits of `value` (below 10^8)
// at `out` and returns the end; the word store runs up to 8 - count bytes
// past the end, into the slack.
inline char* WriteFixedDigits(char* out, std::uint32_t value, int count) {
  static_assert(std::endian::native == std::endian::little,
                "the digit word is stored first digit first");
  const std::uint64_t word = EightDigits(value) >> (8 * (8 - count));
  std::memcpy(out, &word, 8);
  return out + count;
}

// The count of decimal digits of `value` (1 for 0).
inline int DecimalLength(std::uint32_t value) {
  static constexpr std::uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};
  // bit_width x 1233 / 4096 is floor(log10(2^bit_width)), off by at most one.
  const int estimate = static_cast<int>((std::bit_width(value) * 1233) >> 12);
  return estimate + (value >= kPowers[estimate] ? 1 : 0) + (value == 0 ? 1 : 0);
}

}  // namespace fixer

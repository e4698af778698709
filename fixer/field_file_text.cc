#include "fixer/field_file_text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "fixer/decimal_digits.h"

namespace fixer {
namespace {

bool IsDigit(char c) { return static_cast<unsigned>(c - '0') < 10u; }

constexpr std::array<std::uint64_t, 17> kPowersOfTen = {1,
                                                        10,
                                                        100,
                                                        1'000,
                                                        10'000,
                                                        100'000,
                                                        1'000'000,
                                                        10'000'000,
                                                        100'000'000,
                                                        1'000'000'000,
                                                        10'000'000'000,
                                                        100'000'000'000,
                                                        1'000'000'000'000,
                                                        10'000'000'000'000,
                                                        100'000'000'000'000,
                                                        1'000'000'000'000'000,
                                                        10'000'000'000'000'000};

// __extension__ keeps -Wpedantic quiet about the compiler's 128-bit type.
__extension__ using U128 = unsigned __int128;

// n / 10^k for n below 2^53 as one multiply: with l = ceil(log2 10^k) and
// m = ceil(2^(53 + l) / 10^k), m x 10^k exceeds 2^(53 + l) by less than
// 2^l, so floor(n x m / 2^(53 + l)) is the quotient for every such n.
struct Divisor {
  std::uint64_t multiplier;
  int shift;
};

constexpr std::array<Divisor, 10> kDivisors = [] {
  std::array<Divisor, 10> table{};
  for (int k = 1; k < 10; ++k) {
    const std::uint64_t d = kPowersOfTen[k];
    const int l = static_cast<int>(std::bit_width(d - 1));
    const U128 top = static_cast<U128>(1) << (53 + l);
    table[k] = {static_cast<std::uint64_t>((top + d - 1) / d), 53 + l};
  }
  return table;
}();

std::uint64_t DivideByPowerOfTen(std::uint64_t n, int k) {
  return static_cast<std::uint64_t>((static_cast<U128>(n) * kDivisors[k].multiplier) >>
                                    kDivisors[k].shift);
}

// The value of the 8 digits at `text`, the first the most significant, when
// all 8 bytes are digits; else -1. The digits are paired up by lanes, as
// EightDigits takes them apart, with no loop.
std::int64_t EightDigitsValue(const char* text) {
  static_assert(std::endian::native == std::endian::little,
                "the first digit is the word's lowest byte");
  std::uint64_t word;
  std::memcpy(&word, text, sizeof word);
  const std::uint64_t digits = word - 0x3030303030303030;
  // A byte below "0" borrows into its top bit, one above "9" reaches it
  // when 0x46 is added.
  if (((word + 0x4646464646464646) | digits) & 0x8080808080808080) return -1;
  const std::uint64_t pairs = ((digits * 10) + (digits >> 8)) & 0x00FF00FF00FF00FF;
  const std::uint64_t quads = ((pairs * 100) + (pairs >> 16)) & 0x0000FFFF0000FFFF;
  return static_cast<std::int64_t>(((quads * 10000) + (quads >> 32)) & 0xFFFFFFFF);
}

// For each count of digits, whether the singles of the whole numbers of
// that many digits lie less than half a unit of their 7th digit from them:
// half the spacing of the largest, 2^(bits - 25), below half of
// 10^(count - 7). Not so for 10 and 13 digits (near 2^33 the spacing is
// 1024): those are left to the general routine.
constexpr std::array<bool, 16> kSevenDigitsOfTheField = [] {
  std::array<bool, 16> table{};
  for (int count = 8; count <= 15; ++count) {
    const int bits = static_cast<int>(std::bit_width(kPowersOfTen[count] - 1));
    table[count] = (std::uint64_t{1} << (bits - 25)) < kPowersOfTen[count - 7] / 2;
  }
  return table;
}();
static_assert(kSevenDigitsOfTheField[8] && kSevenDigitsOfTheField[9] &&
              !kSevenDigitsOfTheField[10] && !kSevenDigitsOfTheField[13]);

// The bytes of `word` in the other order (std::byteswap from C++23 on).
std::uint64_t ByteSwap(std::uint64_t word) { return __builtin_bswap64(word); }

// The single nearest the whole number `whole` (below 2^53, so the double
// step is exact): its 24 leading bits rounded to the nearest, ties to even.
std::uint64_t NearestSingle(std::uint64_t whole) {
  const int shift = static_cast<int>(std::bit_width(whole)) - 24;
  if (shift <= 0) return whole;
  std::uint64_t kept = whole >> shift;
  const std::uint64_t cut = whole & ((std::uint64_t{1} << shift) - 1);
  // The part cut off plus a half less one, and one more for an odd kept
  // part, carries exactly when the part rounds the kept bits up: without a
  // branch, as the cut bits are anything.
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  kept += (cut + half - 1 + (kept & 1)) >> shift;
  return kept << shift;
}

// The text of the whole number `whole` (10^7 up to 10^15) at `out`; its
// `count` digits (kSevenDigitsOfTheField) stand at `digits`. The single nearest it is a whole
// number below 10^16, so its 16 digits are exact and only the rounding
// half up to 7 digits is left. The single lies within half its spacing of
// the number, which is less than half a unit of the 7th digit, so the 7
// digits are the number's first 7, or those plus one: the part of the
// single beyond them tells which, and the digits are the field's. From
// 10^7 on the text is d.ddddddE+XX. Returns the end.
char* WriteWholeNumberText(char* out, std::uint64_t whole, const char* digits, int count) {
  const int below = count - 7;  // the digits after the seventh, 1 to 8
  const std::uint64_t cut = kPowersOfTen[below];
  const std::uint64_t seven_part = DivideByPowerOfTen(whole, below) * cut;
  const auto beyond = static_cast<std::int64_t>(NearestSingle(whole) - seven_part);
  const std::uint64_t up = beyond >= static_cast<std::int64_t>(cut / 2) ? 1 : 0;
  // The first 7 digits as values, the last the lowest byte after a byte
  // swap, each 0xF6 more, so that adding the one carries through the 9s.
  std::uint64_t word;
  std::memcpy(&word, digits, sizeof word);
  const std::uint64_t values = ByteSwap(word - 0x3030303030303030) & ~std::uint64_t{0xFF};
  const std::uint64_t sum = values + 0xF6F6F6F6F6F6F600 + (up << 8);
  // A byte that carried is 0, the digit 0; the others are the digit and 0xF6.
  const std::uint64_t kept_bytes = ((sum >> 7) & 0x0101010101010100) * 0xFF;
  std::uint64_t seven = ByteSwap((sum & kept_bytes) - (0xF6F6F6F6F6F6F600 & kept_bytes));
  // 9999999 and one is 10^7: the digit 1 and the exponent one more.
  const bool carried = seven == 0;
  seven |= carried ? 1 : 0;
  // Trailing zero digits are the zero bytes at the word's top.
  const int kept = 8 - std::countl_zero(seven) / 8;
  const std::uint64_t text = seven + 0x0030303030303030;
  *out = static_cast<char>(text);
  out[1] = '.';
  const std::uint64_t rest = text >> 8;
  std::memcpy(out + 2, &rest, sizeof rest);
  out += kept > 1 ? kept + 1 : 1;
  const int exponent = count - 1 + (carried ? 1 : 0);  // 7 to 15
  out[0] = 'E';
  out[1] = '+';
  out[2] = static_cast<char>('0' + exponent / 10);
  out[3] = static_cast<char>('0' + exponent % 10);
  return out + 4;
}

}  // namespace

// The part is the same decimal value as the field, so ParseNumber reads the
// same single from both, and a part of at most 7 digits from .001 on is
// FormatNumber's text of that single (near .0009 a single's 7 digits
// differ from the field's).
// Kept out of line: inlined into the record reader's loop over the fields,
// it slows the records whose fields are all in written form.
[[gnu::noinline]] std::string_view FieldFileText(std::string_view field, char* room) {
  const char* const begin = field.data();
  const char* const end = begin + field.size();
  const bool negative = begin != end && *begin == '-';
  const char* const body = begin + (negative ? 1 : 0);
  const char* first = body;  // the first digit after the leading zeros
  while (first != end && *first == '0') ++first;
  std::uint64_t whole = 0;
  const char* p = first;
  // The long whole numbers: their first 8 digits at once.
  if (end - first >= 8) {
    if (const std::int64_t value = EightDigitsValue(first); value >= 0) {
      whole = static_cast<std::uint64_t>(value);
      p += 8;
    }
  }
  for (; p != end && IsDigit(*p); ++p) whole = whole * 10 + static_cast<unsigned>(*p - '0');
  const auto whole_digits = static_cast<std::size_t>(p - first);
  const char* const point = p;
  if (p != end && *p++ != '.') return {};
  const char* const fraction = p;
  while (p != end && IsDigit(*p)) ++p;
  if (p != end) return {};
  const char* last = end;  // after the fraction's last digit that is not 0
  while (last != fraction && last[-1] == '0') --last;
  if (whole_digits == 0 && last == fraction) {
    // A value of zero, "0" however written and signed.
    if (first != body) return {first - 1, 1};
    if (fraction != end) return {fraction, 1};
    return {};
  }
  if (last == fraction && whole_digits >= 8) {
    if (whole_digits > 15 || !kSevenDigitsOfTheField[whole_digits]) return {};
    char* out = room;
    if (negative) *out++ = '-';
    out = WriteWholeNumberText(out, whole, first, static_cast<int>(whole_digits));
    return {room, static_cast<std::size_t>(out - room)};
  }
  // A part within the field: no zeros between the sign and the part.
  if (negative && first != body) return {};
  const char* from = whole_digits > 0 ? first : point;
  const char* to = last == fraction ? point : last;
  const auto fraction_digits = static_cast<std::size_t>(last - fraction);
  if (whole_digits + fraction_digits > 7) return {};
  if (whole_digits == 0) {
    std::size_t zeros = 0;
    while (fraction[zeros] == '0') ++zeros;
    if (zeros > 2) return {};
  }
  if (negative) --from;
  return {from, static_cast<std::size_t>(to - from)};
}

}  // namespace fixer

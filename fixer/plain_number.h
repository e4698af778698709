#pragma once
// The plain number field of quote files, found eight bytes at a time: the
// scanners' fast path, inline because it runs for every field. Its value is
// ParseNumber's.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "fixer/number_text.h"

namespace fixer {

// ScanPlainNumber reads this many bytes, whatever the field's size.
inline constexpr std::size_t kPlainNumberLookahead = 9;

namespace plain_number {

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;

// The high bit of every byte of `word` that is not a digit. A borrow or
// carry only moves towards higher bytes and digits cause none, so the
// lowest byte marked is exact, which is all the callers use.
inline std::uint64_t NonDigitBytes(std::uint64_t word) {
  return ((word - kEachByte * '0') | (word + kEachByte * (0x7F - '9'))) & (kEachByte * 0x80);
}

// The index of the lowest byte marked in `marks` (8 when none is).
inline int LowestMarked(std::uint64_t marks) { return std::countr_zero(marks) / 8; }

}  // namespace plain_number

// A plain field in place: where it lies and whether it may be copied. Its
// value is read from its bytes when asked for (PlainValue).
struct PlainField {
  // The field's first byte; kPlainNumberLookahead bytes may be read there.
  const char* text = nullptr;
  std::uint32_t size = 0;  // bytes, the sign and the point included
  // The field is the text FormatNumber writes for its value in file form,
  // so a writer may copy it: at most 7 digits, the first not 0 (but "0"
  // itself; so no value below .1, where near .001 a single's 7 digits
  // differ from the field's), no trailing zero after the point nor a point
  // without digits after it, and not a negative zero. Checked against
  // FormatNumber for every plain field of up to 8 bytes.
  bool written_form = false;
};

namespace plain_number {

// The digits of a plain field after its sign, read from the 8 bytes there.
struct Digits {
  std::uint64_t word = 0;  // the digits, the point taken out, first lowest
  int count = 0;           // digits, 0 to 8
  int before_point = 0;    // digits before the point (all when none)
  bool has_point = false;
};

inline Digits ReadDigits(const std::uint8_t* body) {
  std::uint64_t word;
  std::memcpy(&word, body, 8);
  static_assert(std::endian::native == std::endian::little,
                "the field's first byte is the word's lowest");
  Digits digits;
  digits.before_point = LowestMarked(NonDigitBytes(word));
  digits.has_point =
      digits.before_point < 8 && ((word >> (8 * digits.before_point)) & 0xFF) == '.';
  digits.count = digits.before_point;
  if (digits.has_point) {
    // The point taken out: the bytes after it move down one place, and the
    // top byte becomes 0, a non-digit.
    const std::uint64_t below = (std::uint64_t{1} << (8 * digits.before_point)) - 1;
    word = (word & below) | ((word >> 8) & ~below);
    digits.count = LowestMarked(NonDigitBytes(word));
  }
  digits.word = word;
  return digits;
}

}  // namespace plain_number

// The plain field at the start of `bytes`: an optional "-", then digits
// with at most one point, at most 8 bytes of them. Puts its place into
// `field`; false, `field` left as it was, when `bytes` has fewer than
// kPlainNumberLookahead bytes (all of which it reads) or no digit comes
// before the first byte that is neither digit nor the one point. The
// caller checks that the field's separator stands at `size`: any other
// byte there (a digit or a point when the field goes on past 8 bytes or
// holds a second point, a blank, an exponent) means the field is not
// plain.
inline bool ScanPlainNumber(std::span<const std::uint8_t> bytes, PlainField& field) {
  using namespace plain_number;
  if (bytes.size() < kPlainNumberLookahead) return false;
  const bool negative = bytes[0] == '-';
  const std::uint32_t sign = negative ? 1 : 0;
  const Digits digits = ReadDigits(bytes.data() + sign);
  if (digits.count == 0) return false;
  const auto first = static_cast<std::uint8_t>(digits.word & 0xFF);
  const auto last = static_cast<std::uint8_t>((digits.word >> (8 * (digits.count - 1))) & 0xFF);
  const int decimals = digits.count - digits.before_point;
  const bool lone_zero = !digits.has_point && digits.count == 1 && first == '0';
  field.text = reinterpret_cast<const char*>(bytes.data());
  field.size = sign + static_cast<std::uint32_t>(digits.count) + (digits.has_point ? 1 : 0);
  field.written_form =
      digits.count <= 7 &&
      (lone_zero ? !negative
                 : first != '0' && (!digits.has_point || (decimals > 0 && last != '0')));
  return true;
}

// Whether a scanned field has a sign.
inline bool PlainNegative(const PlainField& field) { return field.text[0] == '-'; }

// The value of a scanned field: ParseNumber's for the field's bytes.
inline float PlainValue(const PlainField& field) {
  return ParseNumber(std::string_view(field.text, field.size), FieldKind::kFile).value;
}

}  // namespace fixer

#include "fixer/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/ascii_case.h"
#include "fixer/decimal_digits.h"
#include "fixer/exact_short_number.h"
#include "fixer/plain_decimal_parse.h"
#include "fixer/scientific_text.h"

namespace fixer {
namespace {

// __extension__ keeps -Wpedantic quiet about the compiler's 128-bit type.
__extension__ using U128 = unsigned __int128;

// At most this many significant digits take part in the value; later ones
// only move the decimal point.
constexpr int kMaxSignificantDigits = 18;
// An exponent beyond this is saturated. The point of a long mantissa can
// move the value by as many places as the field has digits, so a smaller
// limit would cut exponents that such a field brings back into range; no
// field is 10^15 bytes long.
constexpr std::int64_t kExponentLimit = 1'000'000'000'000'000;

bool IsDigit(std::uint8_t c) { return static_cast<unsigned>(c - '0') < 10u; }

using common::AsciiUpper;

// The bytes of a field as a cursor; -1 past the end.
class Cursor {
 public:
  Cursor(std::string_view text, FieldKind kind) : text_(text), kind_(kind) {}
  int Peek() const { return pos_ < text_.size() ? static_cast<std::uint8_t>(text_[pos_]) : -1; }
  void Advance() { ++pos_; }
  std::size_t pos() const { return pos_; }
  // Tabs and LFs are passed over anywhere in a decimal number; in a keyboard
  // entry blanks are too.
  bool IsIgnored(int c) const {
    return c == '\t' || c == '\n' || (c == ' ' && kind_ == FieldKind::kEntry);
  }
  void SkipIgnored() {
    while (IsIgnored(Peek())) Advance();
  }
  void SkipLeading() {
    while (Peek() == ' ' || IsIgnored(Peek())) Advance();
  }

 private:
  std::string_view text_;
  FieldKind kind_;
  std::size_t pos_ = 0;
};

// A decimal number as written: value = significand x 10^exponent.
struct DecimalNumber {
  std::uint64_t significand = 0;
  int kept_digits = 0;  // significant digits in `significand`, 0 to 18
  bool any_digit = false;
  bool dropped_digits = false;  // more than 18 significant digits
  bool has_point = false;
  bool has_exponent = false;
  bool negative = false;
  std::int64_t exponent = 0;
};

void TakeMantissaDigit(DecimalNumber& number, int digit) {
  number.any_digit = true;
  if (number.kept_digits == 0 && digit == 0) {
    // A leading zero adds no significant digit; after the point it still
    // moves the point.
    if (number.has_point) --number.exponent;
  } else if (number.kept_digits < kMaxSignificantDigits) {
    number.significand = number.significand * 10 + static_cast<unsigned>(digit);
    ++number.kept_digits;
    if (number.has_point) --number.exponent;
  } else {
    number.dropped_digits = true;
    if (!number.has_point) ++number.exponent;
  }
}

void ScanMantissa(Cursor& cursor, DecimalNumber& number) {
  for (;;) {
    const int c = cursor.Peek();
    if (c >= 0 && IsDigit(static_cast<std::uint8_t>(c))) {
      TakeMantissaDigit(number, c - '0');
    } else if (c == '.' && !number.has_point) {
      number.has_point = true;
    } else if (!cursor.IsIgnored(c)) {
      return;
    }
    cursor.Advance();
  }
}

// "E" or "D", an optional sign and digits; a letter without digits is the
// exponent 0. Taken only after a mantissa with a digit.
void ScanExponent(Cursor& cursor, DecimalNumber& number) {
  const int letter = cursor.Peek();
  if (letter < 0) return;
  const std::uint8_t up = AsciiUpper(static_cast<std::uint8_t>(letter));
  if (up != 'E' && up != 'D') return;
  number.has_exponent = true;
  cursor.Advance();
  cursor.SkipIgnored();
  bool negative = false;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    negative = cursor.Peek() == '-';
    cursor.Advance();
  }
  std::int64_t value = 0;
  for (;;) {
    const int c = cursor.Peek();
    if (c >= 0 && IsDigit(static_cast<std::uint8_t>(c))) {
      if (value < kExponentLimit) value = value * 10 + (c - '0');
    } else if (!cursor.IsIgnored(c)) {
      break;
    }
    cursor.Advance();
  }
  number.exponent += negative ? -value : value;
}

constexpr std::array<double, 23> kExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double nearest to significand x 10^exponent. The caller keeps the
// magnitude inside the double range.
double NearestDouble(std::uint64_t significand, std::int64_t exponent) {
  // Both operands are exact doubles, so one IEEE multiply or divide gives the
  // correctly rounded result.
  if (significand <= (std::uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
    const double d = static_cast<double>(significand);
    return exponent >= 0 ? d * kExactPowersOfTen[exponent] : d / kExactPowersOfTen[-exponent];
  }
  char buffer[48];
  char* p = std::to_chars(buffer, buffer + 24, significand).ptr;
  *p++ = 'e';
  p = std::to_chars(p, buffer + sizeof buffer, exponent).ptr;
  return ReadScientific(std::string_view(buffer, static_cast<std::size_t>(p - buffer)));
}

// The decimal number as a single: nearest double, then nearest single (ties
// to even). Fails with kOverflow when the result is beyond the single range.
NumberParse ToSingle(const DecimalNumber& number) {
  NumberParse result;
  if (number.significand == 0) return result;  // also turns -0 into +0
  // The decimal magnitude: 10^magnitude <= value < 10^(magnitude + 1).
  const std::int64_t magnitude = number.kept_digits - 1 + number.exponent;
  if (magnitude >= 39) {  // at least 1E39, beyond 3.4028235E+38
    result.error = ErrorCode::kOverflow;
    return result;
  }
  // Below 1E-60 the double lies far under half the smallest subnormal
  // single (7E-46), so the single is 0.
  if (magnitude < -60) return result;
  const float value = static_cast<float>(NearestDouble(number.significand, number.exponent));
  if (std::isinf(value)) {
    result.error = ErrorCode::kOverflow;
    return result;
  }
  if (value == 0.0f) return result;
  result.value = number.negative ? -value : value;
  return result;
}

// The whole value of a number written without point or exponent, clamped;
// only its range matters to the type marks.
std::int64_t WholeValue(const DecimalNumber& number) {
  constexpr std::int64_t kBeyondInt32 = std::int64_t{1} << 40;
  if (number.dropped_digits || number.significand >= std::uint64_t{kBeyondInt32}) {
    return number.negative ? -kBeyondInt32 : kBeyondInt32;
  }
  const auto value = static_cast<std::int64_t>(number.significand);
  return number.negative ? -value : value;
}

bool FitsInt16(std::int64_t v) { return v >= -32768 && v <= 32767; }
bool FitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Takes a type mark after a number. `whole` is set when the number was
// written without point or exponent, and `value` is then its value.
std::optional<ErrorCode> TakeTypeMark(Cursor& cursor, bool whole, std::int64_t value) {
  switch (cursor.Peek()) {
    case '!':
    case '#': cursor.Advance(); return std::nullopt;
    case '%':
      cursor.Advance();
      if (whole && FitsInt16(value)) return std::nullopt;
      return ErrorCode::kTypeMismatch;
    case '&':
      cursor.Advance();
      if (whole && FitsInt32(value)) return std::nullopt;
      return ErrorCode::kTypeMismatch;
    default: return std::nullopt;
  }
}

NumberParse ParseDecimal(Cursor& cursor) {
  DecimalNumber number;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    number.negative = cursor.Peek() == '-';
    cursor.Advance();
    cursor.SkipIgnored();
  }
  ScanMantissa(cursor, number);
  if (!number.any_digit) return NumberParse{};
  ScanExponent(cursor, number);
  const bool whole = !number.has_point && !number.has_exponent;
  const auto mark_error = TakeTypeMark(cursor, whole, WholeValue(number));
  NumberParse result = ToSingle(number);
  if (mark_error) result.error = mark_error;
  return result;
}

int DigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// "&H" hexadecimal, "&O" or "&" octal. Up to FFFF the value is a signed
// 16-bit number, above it a signed 32-bit one; beyond 32 bits is an overflow.
NumberParse ParseBased(Cursor& cursor) {
  cursor.Advance();  // the "&"
  int base = 8;
  const int letter = cursor.Peek();
  if (letter == 'H' || letter == 'h') {
    base = 16;
    cursor.Advance();
  } else if (letter == 'O' || letter == 'o') {
    cursor.Advance();
  }
  std::uint64_t raw = 0;
  bool too_big = false;
  for (int d = DigitValue(cursor.Peek()); d < base; d = DigitValue(cursor.Peek())) {
    raw = raw * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (raw > 0xFFFFFFFFu) {
      too_big = true;
      raw = 0xFFFFFFFFu;
    }
    cursor.Advance();
  }
  const std::int64_t value = raw <= 0xFFFF
                                 ? static_cast<std::int16_t>(static_cast<std::uint16_t>(raw))
                                 : static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
  NumberParse result;
  result.value = static_cast<float>(value);
  result.error = TakeTypeMark(cursor, true, value);
  if (too_big) result = NumberParse{0.0f, 0, ErrorCode::kOverflow};
  return result;
}

constexpr std::uint64_t kTen15 = 1'000'000'000'000'000;
constexpr std::uint64_t kTen16 = 10 * kTen15;

// A positive value rounded to 16 significant digits: 0.d1...d16 x 10^point,
// digits = d1...d16 as an integer (10^15 to 10^16 - 1).
struct SixteenDigits {
  std::uint64_t digits;
  int point;
};

// The same rounded to 7 digits and without trailing zeros: `count` digits.
struct ShortDigits {
  std::uint32_t digits;
  int count;
  int point;
};

constexpr std::array<std::uint64_t, 28> PowersOfFive64() {
  std::array<std::uint64_t, 28> table{};
  std::uint64_t p = 1;
  for (auto& entry : table) {
    entry = p;
    p *= 5;
  }
  return table;
}
constexpr auto kPowersOfFive = PowersOfFive64();

// 5^44 times a 24-bit significand stays below 2^127.
constexpr int kMaxWidePower = 44;
constexpr std::array<U128, kMaxWidePower + 1> PowersOfFive128() {
  std::array<U128, kMaxWidePower + 1> table{};
  U128 p = 1;
  for (auto& entry : table) {
    entry = p;
    p *= 5;
  }
  return table;
}
constexpr auto kPowersOfFive128 = PowersOfFive128();

// A 192-bit unsigned integer, limbs from the least significant; enough for
// a 24-bit significand times 5^61, the scale of the smallest subnormal.
struct Wide {
  std::array<std::uint64_t, 3> limb{};
  void Multiply(std::uint64_t factor) {
    U128 carry = 0;
    for (auto& l : limb) {
      const U128 product = static_cast<U128>(l) * factor + carry;
      l = static_cast<std::uint64_t>(product);
      carry = product >> 64;
    }
  }
  bool Bit(int i) const { return (limb[i / 64] >> (i % 64)) & 1; }
  // The 64 bits from bit `shift` upwards; the value there is known to fit.
  std::uint64_t BitsFrom(int shift) const {
    const int index = shift / 64;
    const int offset = shift % 64;
    std::uint64_t low = limb[index] >> offset;
    if (offset != 0 && index + 1 < 3) low |= limb[index + 1] << (64 - offset);
    return low;
  }
};

// floor(m x 2^e x 10^scale) and whether the part cut off is at least one
// half, computed exactly.
struct Scaled {
  std::uint64_t whole;
  bool half_or_more;
};

Scaled ScaleExactly(std::uint32_t m, int e, int scale) {
  if (scale < 0) {
    // Large values: m x 2^(e + scale) / 5^-scale, the shift stays positive.
    const U128 numerator = static_cast<U128>(m) << (e + scale);
    const std::uint64_t divisor = kPowersOfFive[-scale];
    const auto whole = static_cast<std::uint64_t>(numerator / divisor);
    const auto rest = static_cast<std::uint64_t>(numerator % divisor);
    return {whole, rest >= divisor - rest};
  }
  const int shift = -(e + scale);  // m x 5^scale / 2^shift
  if (scale <= kMaxWidePower) {
    const U128 product = m * kPowersOfFive128[scale];
    if (shift <= 0) return {static_cast<std::uint64_t>(product << -shift), false};
    return {static_cast<std::uint64_t>(product >> shift),
            static_cast<bool>((product >> (shift - 1)) & 1)};
  }
  // Tiny values (below about 1E-28): the product needs 192 bits, and the
  // shift is then always more than 64.
  Wide product;
  product.limb[0] = m;
  for (int left = scale; left > 0; left -= 27) product.Multiply(kPowersOfFive[std::min(left, 27)]);
  return {product.BitsFrom(shift), product.Bit(shift - 1)};
}

// Step 1 of the digits: the exact value m x 2^e rounded half up to 16
// significant digits. m is not zero.
SixteenDigits RoundToSixteenDigits(std::uint32_t m, int e) {
  // floor(log2 x), and from it the decimal point P or P - 1:
  // 78913 / 2^18 is log10(2) to better than 1E-6.
  const int log2 = static_cast<int>(std::bit_width(m)) - 1 + e;
  const int estimate = ((log2 * 78913) >> 18) + 1;
  const Scaled scaled = ScaleExactly(m, e, 16 - estimate);
  if (scaled.whole >= kTen16) {
    // 17 digits: the cut-off part is at least a half exactly when the 17th
    // digit is 5 or more.
    std::uint64_t digits = scaled.whole / 10 + (scaled.whole % 10 >= 5 ? 1 : 0);
    if (digits == kTen16) return {kTen15, estimate + 2};
    return {digits, estimate + 1};
  }
  const std::uint64_t digits = scaled.whole + (scaled.half_or_more ? 1 : 0);
  if (digits == kTen16) return {kTen15, estimate + 1};
  return {digits, estimate};
}

// Step 2: the 16-digit string rounded half up to 7 digits; a carry out of
// d1 leaves the single digit 1 and raises the point.
ShortDigits RoundToSevenDigits(SixteenDigits sixteen) {
  constexpr std::uint64_t kCut = 1'000'000'000;
  std::uint64_t seven = sixteen.digits / kCut;
  if (sixteen.digits % kCut >= kCut / 2) ++seven;
  if (seven == 10'000'000) return {1'000'000, 7, sixteen.point + 1};
  return {static_cast<std::uint32_t>(seven), 7, sixteen.point};
}

// Step 3: trailing zeros go.
ShortDigits RemoveTrailingZeros(ShortDigits d) {
  while (d.count > 1 && d.digits % 10 == 0) {
    d.digits /= 10;
    --d.count;
  }
  return d;
}

// Room a text may run over its end: the digit copies below move a fixed 8
// bytes (one register) whatever the count, and the ends are then cut back.
// They write into a scratch buffer of kMagnitudeRoom, so that the caller's
// room is the text's own.
constexpr int kSlack = kMagnitudeRoom - 12;
static_assert(kNumberTextRoom >= 12 + 2);  // with the sign slot and the blank

// The plain or scientific text of the digits; returns the end. `out` has
// kSlack bytes of room after the longest text.
char* WriteDigitText(char* out, ShortDigits d) {
  char text[7 + kSlack] = {};
  WriteFixedDigits(text, d.digits, d.count);
  const int n = d.count;
  const int p = d.point;
  if (p <= 7 && p - n >= -7) {
    if (p >= n) {  // whole: the digits and p - n (at most 6) zeros
      std::memcpy(out, text, 8);
      std::memset(out + n, '0', 8);
      return out + p;
    }
    if (p >= 1) {  // the point inside the digits
      std::memcpy(out, text, 8);
      out[p] = '.';
      std::memcpy(out + p + 1, text + p, 8);
      return out + n + 1;
    }
    *out++ = '.';  // -p (at most 6) zeros after the point
    std::memset(out, '0', 8);
    std::memcpy(out - p, text, 8);
    return out - p + n;
  }
  *out++ = text[0];
  if (n > 1) {
    *out++ = '.';
    std::memcpy(out, text + 1, 8);
    out += n - 1;
  }
  const int exponent = p - 1;
  *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
  *out++ = static_cast<char>('0' + magnitude / 10 % 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

// The magnitude's text; `m` x 2^`e` with m not zero. The values that need
// no rounding take the fast path.
char* WriteMagnitude(char* out, std::uint32_t m, int e) {
  if (char* end = WriteExactShort(out, m, e)) return end;
  return WriteRoundedMagnitude(out, m, e);
}

}  // namespace

char* WriteRoundedMagnitude(char* out, std::uint32_t m, int e) {
  const ShortDigits digits = RemoveTrailingZeros(RoundToSevenDigits(RoundToSixteenDigits(m, e)));
  return WriteDigitText(out, digits);
}

NumberParse ParseNumber(std::string_view field, FieldKind kind) {
  if (const auto value = ParsePlainDecimal(field)) return {*value, field.size(), std::nullopt};
  return ParseNumberInGeneral(field, kind);
}

NumberParse ParseNumberInGeneral(std::string_view field, FieldKind kind) {
  Cursor cursor(field, kind);
  cursor.SkipLeading();
  NumberParse result = cursor.Peek() == '&' ? ParseBased(cursor) : ParseDecimal(cursor);
  cursor.SkipIgnored();
  result.end = cursor.pos();
  return result;
}

char* WriteNumber(char* out, float value, NumberForm form) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const bool negative = (bits >> 31) != 0 && value != 0.0f;
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t m = bits & 0x7FFFFF;
  char* p = out;
  if (form == NumberForm::kScreen) {
    *p++ = negative ? '-' : ' ';
  } else if (negative) {
    *p++ = '-';
  }
  if (biased == 0xFF) {
    // Not a value the system produces; written so that it shows.
    const char* text = m != 0 ? "NAN" : "INF";
    std::memcpy(p, text, 3);
    p += 3;
  } else if (biased == 0 && m == 0) {
    *p++ = '0';
  } else {
    int e = -149;  // subnormal
    if (biased != 0) {
      m |= std::uint32_t{1} << 23;
      e = biased - 150;
    }
    char text[kMagnitudeRoom];
    const auto size = static_cast<std::size_t>(WriteMagnitude(text, m, e) - text);
    std::memcpy(p, text, size);
    p += size;
  }
  if (form == NumberForm::kScreen) *p++ = ' ';
  return p;
}

void AppendNumber(std::string& out, float value, NumberForm form) {
  char buffer[kNumberTextRoom];
  const char* end = WriteNumber(buffer, value, form);
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

bool IsWrittenForm(std::string_view field) {
  const bool negative = field.starts_with('-');
  const std::string_view body = field.substr(negative ? 1 : 0);
  if (body == "0") return !negative;
  std::size_t digits = 0;
  std::size_t points = 0;
  for (char c : body) {
    if (c == '.') {
      ++points;
    } else if (c >= '0' && c <= '9') {
      // The first digit, after a leading point too, is never 0.
      if (digits++ == 0 && c == '0') return false;
    } else {
      return false;
    }
  }
  if (digits == 0 || digits > 7 || points > 1) return false;
  return points == 0 || (body.back() != '0' && body.back() != '.');
}

std::string FormatNumber(float value, NumberForm form) {
  std::string text;
  AppendNumber(text, value, form);
  return text;
}

}  // namespace fixer

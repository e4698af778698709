/*
 * Tests reading text into single-precision numbers and writing such numbers back as text.
 * Hand-written tables fix the value, the stopping position and the error for particular fields,
 * and the two written forms for particular values. After them, boundary and seeded random values
 * go through slow models that work on decimal digit strings, and the results must agree exactly.
 * Round-trip tests join the two directions, and the last tests tie the quick check for the written
 * form to the formatter itself. Values are mostly compared as bit patterns, so the sign of zero
 * and the last mantissa bit count.
 */
#include "fixer/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/every_field.h"

namespace fixer {
namespace {

constexpr char kTab = '\t';
constexpr char kLf = '\n';

// One row of a parsing table. `end` is the number of characters consumed, including skipped ones,
// so "12abc" has value 12 and end 2. In a row with an error, `value` is only a filler.
struct ParseCase {
  const char* name;
  std::string field;
  float value;
  std::size_t end;
  std::optional<ErrorCode> error;
};

// Uses EXPECT rather than ASSERT, so one bad row does not hide the others. The end position is
// checked for refused numbers too, because they still report how far they read.
void ExpectParses(const ParseCase& c, FieldKind kind) {
  SCOPED_TRACE(c.name);
  const NumberParse got = ParseNumber(c.field, kind);
  EXPECT_EQ(c.end, got.end);
  EXPECT_EQ(c.error, got.error);
  if (c.error) return;  // the value of a refused number is not used
  // Bit patterns, so that -0 and +0 differ.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(c.value), std::bit_cast<std::uint32_t>(got.value))
      << "want " << c.value << " got " << got.value;
}

// In a file field tabs and line feeds are skipped, while a blank ends the number. Text without a
// usable number is no error: it gives 0, and `end` tells how much was taken. An exponent letter is
// consumed even when no digits follow, so "1E" ends at 2, but without a digit before it "E5" ends
// at 0.
TEST(ParseNumberTest, FileFields) {
  const ParseCase kCases[] = {
      {"plain", "101.5", 0x1.96p+6f, 5, {}},
      {"exponent", "1.015E2", 0x1.96p+6f, 7, {}},
      {"lower-case exponent with sign", "1.015e+2", 0x1.96p+6f, 8, {}},
      {"D exponent", "1D2", 0x1.9p+6f, 3, {}},
      {"lower-case d", "25d-1", 0x1.4p+1f, 5, {}},
      {"letters end the number", "12abc", 0x1.8p+3f, 2, {}},
      {"letters only", "abc", 0.0f, 0, {}},
      {"empty", "", 0.0f, 0, {}},
      {"lone minus", "-", 0.0f, 1, {}},
      {"lone point", ".", 0.0f, 1, {}},
      {"second point ends it", "1.2.3", 0x1.333334p+0f, 3, {}},
      {"tab inside is ignored", std::string("1") + kTab + "234", 0x1.348p+10f, 5, {}},
      {"LF inside is ignored", std::string("1") + kLf + "2", 0x1.8p+3f, 3, {}},
      {"tabs before the sign", std::string(2, kTab) + "-7", -0x1.cp+2f, 4, {}},
      {"blank ends a file field", "1 234", 0x1p+0f, 1, {}},
      {"point first", ".5", 0x1p-1f, 2, {}},
      {"point last", "5.", 0x1.4p+2f, 2, {}},
      {"sign, point, small exponent", "+.5e-3", 0x1.0624dep-11f, 6, {}},
      {"exponent letter without digits", "1E", 0x1p+0f, 2, {}},
      {"exponent sign without digits", "1E+", 0x1p+0f, 3, {}},
      {"exponent letter then text", "7Ex", 0x1.cp+2f, 2, {}},
      {"no exponent without a digit first", "E5", 0.0f, 0, {}},
      {"quoted number reads as 0", "\"5\"", 0.0f, 0, {}},
      {"negative zero is zero", "-0", 0.0f, 2, {}},
      {"negative zero with exponent", "-0.0E5", 0.0f, 6, {}},
      {"comma ends it", "3,4", 0x1.8p+1f, 1, {}},
      {"nearest to 0.1", "0.1", 0x1.99999ap-4f, 3, {}},
      {"nearest to 0.0001 lies below it", ".0001", 0x1.a36e2ep-14f, 5, {}},
      {"FLT_MAX written out", "3.4028235E38", 0x1.fffffep+127f, 12, {}},
      {"beyond single after rounding", "3.4028236E38", 0.0f, 12, ErrorCode::kOverflow},
      {"1E39 overflows", "1E39", 0.0f, 4, ErrorCode::kOverflow},
      {"beyond double", "1E309", 0.0f, 5, ErrorCode::kOverflow},
      {"negative overflow", "-1E39", 0.0f, 5, ErrorCode::kOverflow},
      {"huge exponent", "1E99999999999999999999", 0.0f, 22, ErrorCode::kOverflow},
      {"1E-50 gives 0", "1E-50", 0.0f, 5, {}},
      {"huge negative exponent", "1E-99999999999999999999", 0.0f, 23, {}},
      {"zero with huge exponent", "0E99999", 0.0f, 7, {}},
      {"smallest subnormal", "1E-45", 0x1p-149f, 5, {}},
      {"just above half the smallest subnormal", "7.1E-46", 0x1p-149f, 7, {}},
      {"below half the smallest subnormal", "7E-46", 0.0f, 5, {}},
      {"subnormal", "1.5e-41", 0x1.4e8p-136f, 7, {}},
      {"FLT_MIN", "1.17549435E-38", 0x1p-126f, 14, {}},
      {"tie between two singles goes to even", "33554430", 0x1.fffffep+24f, 8, {}},
      {"odd tie rounds to even upwards", "16777219", 0x1.000004p+24f, 8, {}},
      // The double nearest to this is exactly halfway between 1 and the
      // next single, so the single is 1; a direct rounding would give
      // 1.0000001.
      {"rounded to double first", "1.00000005960464478", 0x1p+0f, 19, {}},
      // All 22 digits would round to 1.0000001; the first 18 round to 1.
      {"only 18 digits count", "1.000000059604644886413", 0x1p+0f, 23, {}},
      {"dropped digits still move the point", "123456789012345678901234", 0x1.a249b2p+76f, 24, {}},
      {"leading zeros are not significant", "0000000000000000000000000001.5", 0x1.8p+0f, 30, {}},
      {"many zeros after the point",
       "0.000000000000000000000000000000000000000015",
       0x1.4e8p-136f,
       44,
       {}},
      {"18 digits after many zeros",
       "0.0000000000000000000000000000000000000123456789012345678999",
       0x1.0cdd76p-126f,
       60,
       {}},
  };
  for (const auto& c : kCases) ExpectParses(c, FieldKind::kFile);
}

// The position of the point has to be counted apart from the digits that are kept, and must not be
// clamped before the written exponent is added. Otherwise a long run of zeros and a large exponent
// could not cancel.
TEST(ParseNumberTest, VeryLongDigitStrings) {
  const std::string ones_of_thirds = "3." + std::string(998, '3');
  ExpectParses({"1000 digits", ones_of_thirds, 0x1.aaaaaap+1f, 1000, {}}, FieldKind::kFile);
  const std::string big = "1" + std::string(999, '0');
  ExpectParses({"1000-digit whole number", big, 0.0f, 1000, ErrorCode::kOverflow},
               FieldKind::kFile);
  // The 998 zeros and the final 1 make 1E-999. Too small a number becomes 0 without an error,
  // unlike the overflow in the case before.
  const std::string tiny = "." + std::string(998, '0') + "1";
  ExpectParses({"1E-999", tiny, 0.0f, 1000, {}}, FieldKind::kFile);
  const std::string back = "." + std::string(998, '0') + "1E999";
  ExpectParses({"zeros and exponent cancel", back, 0x1p+0f, 1004, {}}, FieldKind::kFile);
  // A point moved by a million places, brought back by a 7-digit exponent.
  const std::string far_back = "." + std::string(1'000'005, '0') + "1E1000010";
  // The digit stands at place 1000006 after the point, so the value is 10^(1000010 - 1000006) =
  // 10^4.
  ExpectParses({"seven-digit exponent", far_back, 1e4f, far_back.size(), {}}, FieldKind::kFile);
  // Here the whole number is 10^1000010, and the exponent brings it down to 10. Its size alone
  // must not be reported as an overflow.
  const std::string far_down = "1" + std::string(1'000'010, '0') + "E-1000009";
  ExpectParses({"seven-digit negative exponent", far_down, 10.0f, far_down.size(), {}},
               FieldKind::kFile);
  // The 500 zeros use up none of the 18 significant digits. Those are 250 and fifteen nines; the
  // other fifteen nines only scale the value by 10^15, giving about 2.51E32. The closing point is
  // consumed, hence end 534.
  const std::string long_whole = std::string(500, '0') + "250" + std::string(30, '9') + ".";
  ExpectParses({"leading zeros, then 33 digits", long_whole, 0x1.8c0218p+107f, 534, {}},
               FieldKind::kFile);
}

// The size of the value picks the width. Up to FFFF it is a signed 16-bit number, so &HFFFF is -1
// and &H8000 is -32768; above that it is a signed 32-bit number, so &H10000 is 65536. Leading
// zeros do not widen it. A sign in front is not accepted: "-&H10" stops after the minus with 0.
TEST(ParseNumberTest, BasedForms) {
  const ParseCase kCases[] = {
      {"hex", "&H10", 0x1p+4f, 4, {}},
      {"hex FFFF is -1", "&HFFFF", -0x1p+0f, 6, {}},
      {"hex 8000 is the lowest 16-bit value", "&H8000", -0x1p+15f, 6, {}},
      {"hex 7FFF", "&H7FFF", 0x1.fffcp+14f, 6, {}},
      {"lower-case hex", "&hff", 0x1.fep+7f, 4, {}},
      {"above FFFF is 32-bit", "&H10000", 0x1p+16f, 7, {}},
      {"32-bit all ones is -1", "&HFFFFFFFF", -0x1p+0f, 10, {}},
      {"lowest 32-bit", "&H80000000", -0x1p+31f, 10, {}},
      {"highest 32-bit rounds to single", "&H7FFFFFFF", 0x1p+31f, 10, {}},
      {"leading zeros", "&H0000000000010", 0x1p+4f, 15, {}},
      {"beyond 32 bits", "&H100000000", 0.0f, 11, ErrorCode::kOverflow},
      {"octal", "&O17", 0x1.ep+3f, 4, {}},
      {"bare ampersand is octal", "&17", 0x1.ep+3f, 3, {}},
      {"8 is not octal", "&18", 0x1p+0f, 2, {}},
      {"octal 177777 is -1", "&177777", -0x1p+0f, 7, {}},
      {"no hex digits", "&H", 0.0f, 2, {}},
      {"ampersand alone", "&", 0.0f, 1, {}},
      {"tabs before the ampersand", std::string(1, kTab) + "&H1F", 0x1.fp+4f, 5, {}},
      {"tab inside is not skipped", std::string("&H1") + kTab + "F", 0x1p+0f, 4, {}},
      {"sign before the ampersand", "-&H10", 0.0f, 1, {}},
      {"hex then letters", "&H1G", 0x1p+0f, 3, {}},
  };
  for (const auto& c : kCases) ExpectParses(c, FieldKind::kFile);
}

// A percent mark demands a whole number from -32768 to 32767, and an ampersand one in the signed
// 32-bit range. A point or an exponent letter is enough for a refusal, even in "5.%" and "5D%",
// whose values are whole. The mark is counted in `end` also when it is refused, and a second mark
// is left unread.
TEST(ParseNumberTest, TypeMarks) {
  const ParseCase kCases[] = {
      {"bang", "5!", 0x1.4p+2f, 2, {}},
      {"hash", "5.5#", 0x1.6p+2f, 4, {}},
      {"percent on a whole number", "5%", 0x1.4p+2f, 2, {}},
      {"percent at the bottom", "-32768%", -0x1p+15f, 7, {}},
      {"percent at the top", "32767%", 0x1.fffcp+14f, 6, {}},
      {"percent beyond 16 bits", "32768%", 0.0f, 6, ErrorCode::kTypeMismatch},
      {"percent after a point", "5.5%", 0.0f, 4, ErrorCode::kTypeMismatch},
      {"percent after a bare point", "5.%", 0.0f, 3, ErrorCode::kTypeMismatch},
      {"percent after an exponent", "5E0%", 0.0f, 4, ErrorCode::kTypeMismatch},
      {"percent after a lone exponent letter", "5D%", 0.0f, 3, ErrorCode::kTypeMismatch},
      {"percent with leading zeros", "00000000000000000000005%", 0x1.4p+2f, 24, {}},
      {"ampersand at the 32-bit top", "2147483647&", 0x1p+31f, 11, {}},
      {"ampersand at the 32-bit bottom", "-2147483648&", -0x1p+31f, 12, {}},
      {"ampersand beyond 32 bits", "2147483648&", 0.0f, 11, ErrorCode::kTypeMismatch},
      {"ampersand after a point", "1.5&", 0.0f, 4, ErrorCode::kTypeMismatch},
      {"ampersand with 20 digits", "12345678901234567890&", 0.0f, 21, ErrorCode::kTypeMismatch},
      {"hex with percent", "&HFFFF%", -0x1p+0f, 7, {}},
      {"32-bit hex with percent", "&H10000%", 0.0f, 8, ErrorCode::kTypeMismatch},
      {"32-bit hex with ampersand", "&H10000&", 0x1p+16f, 8, {}},
      {"mark without a number is not taken", "%", 0.0f, 0, {}},
      {"mark after a tab", std::string("5") + kTab + "%", 0x1.4p+2f, 3, {}},
      {"only one mark", "5!!", 0x1.4p+2f, 2, {}},
  };
  for (const auto& c : kCases) ExpectParses(c, FieldKind::kFile);
}

// Entries differ from file fields in that blanks are skipped, so "1 2" reads as 12. Digits after
// &H do not join in this way: the blank following them is consumed, but the next digit is not.
TEST(ParseNumberTest, MenuEntries) {
  // The menu takes an entry when nothing but blanks follows `end`.
  const ParseCase kCases[] = {
      {"1", "1", 0x1p+0f, 1, {}},
      {"1.0", "1.0", 0x1p+0f, 3, {}},
      {"+1", "+1", 0x1p+0f, 2, {}},
      {"1E0", "1E0", 0x1p+0f, 3, {}},
      {"0.1D1", "0.1D1", 0x1p+0f, 5, {}},
      {"&H1", "&H1", 0x1p+0f, 3, {}},
      {"1!", "1!", 0x1p+0f, 2, {}},
      {"blanks around", " 1 ", 0x1p+0f, 3, {}},
      {"tabs around", std::string(1, kTab) + "1" + kTab, 0x1p+0f, 3, {}},
      {"blank inside joins the digits", "1 2", 0x1.8p+3f, 3, {}},
      {"blanks everywhere", " - 1 . 5 E + 1 ", -0x1.ep+3f, 15, {}},
      {"blank after hex digits", "&H1 ", 0x1p+0f, 4, {}},
      {"hex digits do not join over a blank", "&H1 2", 0x1p+0f, 4, {}},
      {"2.5", "2.5", 0x1.4p+1f, 3, {}},
      {"7", "7", 0x1.cp+2f, 1, {}},
      {"-3", "-3", -0x1.8p+1f, 2, {}},
      {"0", "0", 0.0f, 1, {}},
      {"empty", "", 0.0f, 0, {}},
      {"blanks only", "   ", 0.0f, 3, {}},
      {"abc", "abc", 0.0f, 0, {}},
      {"3x", "3x", 0x1.8p+1f, 1, {}},
      {"3,4", "3,4", 0x1.8p+1f, 1, {}},
      {"3,", "3,", 0x1.8p+1f, 1, {}},
      {"blank before comma", "3 ,", 0x1.8p+1f, 2, {}},
      {"1E39", "1E39", 0.0f, 4, ErrorCode::kOverflow},
      {"mark after a blank", "5 %", 0x1.4p+2f, 3, {}},
      {"5.5%", "5.5%", 0.0f, 4, ErrorCode::kTypeMismatch},
  };
  for (const auto& c : kCases) ExpectParses(c, FieldKind::kEntry);
}

// One value with both of its texts. The screen form puts a blank where a minus would stand and
// adds one blank at the end.
struct FormatCase {
  float value;
  const char* file;
  const char* screen;
};

void ExpectFormats(const FormatCase& c) {
  SCOPED_TRACE(c.file);
  EXPECT_EQ(c.file, FormatNumber(c.value, NumberForm::kFile));
  EXPECT_EQ(c.screen, FormatNumber(c.value, NumberForm::kScreen));
}

// At most seven significant digits are written, without trailing zeros and without a 0 before the
// point. The exponent form takes over when plain text would need more than seven places on either
// side of the point: .0000001 fits, while .00000015 needs eight decimals and becomes 1.5E-07.
TEST(FormatNumberTest, ExampleTable) {
  const FormatCase kCases[] = {
      {930301.0f, "930301", " 930301 "},
      {101.5f, "101.5", " 101.5 "},
      {0.25f, ".25", " .25 "},
      {-3.0f, "-3", "-3 "},
      {-0.5f, "-.5", "-.5 "},
      {0.0f, "0", " 0 "},
      {1234567.0f, "1234567", " 1234567 "},
      {12345678.0f, "1.234568E+07", " 1.234568E+07 "},
      {1234567.5f, "1234568", " 1234568 "},
      {10000000.0f, "1E+07", " 1E+07 "},
      {0.0001f, ".0001", " .0001 "},
      {0.0000001f, ".0000001", " .0000001 "},
      {0.00000015f, "1.5E-07", " 1.5E-07 "},
      {0.1f, ".1", " .1 "},
      {0.3333333f, ".3333333", " .3333333 "},
      {3.4E+38f, "3.4E+38", " 3.4E+38 "},
  };
  for (const auto& c : kCases) ExpectFormats(c);
}

// The choice of form depends on the digits left after rounding and trimming, not on magnitude
// alone. Thus 0.0123456 needs seven decimals and stays plain, while 0.01234567 needs eight and
// gets an exponent.
TEST(FormatNumberTest, Boundaries) {
  const FormatCase kCases[] = {
      {-0.0f, "0", " 0 "},
      {9999999.0f, "9999999", " 9999999 "},
      // The carry out of the first digit: 1 and one more place.
      {9999999.5f, "1E+07", " 1E+07 "},
      {-9999999.5f, "-1E+07", "-1E+07 "},
      {0x1.fffffep+22f, "8388608", " 8388608 "},  // 8388607.5 rounds up
      // Exact ties at the 8th digit round up, not to even.
      {1234568.5f, "1234569", " 1234569 "},
      {123456.25f, "123456.3", " 123456.3 "},
      {0x1p-11f, "4.882813E-04", " 4.882813E-04 "},  // .00048828125
      {-0x1p-11f, "-4.882813E-04", "-4.882813E-04 "},
      // Trailing zeros go, leaving the plain form at the edges.
      {1000000.0f, "1000000", " 1000000 "},
      {0x1.4p+3f, "10", " 10 "},
      {0x1.e848p+19f, "1000000", " 1000000 "},  // 1E6 as an exact value
      {0.0000002f, ".0000002", " .0000002 "},
      {0.00000002f, "2E-08", " 2E-08 "},
      {0.0000012f, ".0000012", " .0000012 "},
      {0.1234567f, ".1234567", " .1234567 "},
      {0.01234567f, "1.234567E-02", " 1.234567E-02 "},
      {0.0123456f, ".0123456", " .0123456 "},
      {12345.67f, "12345.67", " 12345.67 "},
      {16777216.0f, "1.677722E+07", " 1.677722E+07 "},
      {33554430.0f, "3.355443E+07", " 3.355443E+07 "},
      {1e16f, "1E+16", " 1E+16 "},
      {1e20f, "1E+20", " 1E+20 "},
      {FLT_MAX, "3.402823E+38", " 3.402823E+38 "},
      {-FLT_MAX, "-3.402823E+38", "-3.402823E+38 "},
      {FLT_MIN, "1.175494E-38", " 1.175494E-38 "},
      {0x1p-149f, "1.401298E-45", " 1.401298E-45 "},  // smallest subnormal
      {0x1p-148f, "2.802597E-45", " 2.802597E-45 "},
      {0x1.fffffcp-127f, "1.175494E-38", " 1.175494E-38 "},  // largest subnormal
      {1e-30f, "1E-30", " 1E-30 "},
      {2.5e-3f, ".0025", " .0025 "},
      {0x1.0624dep-11f, ".0005", " .0005 "},  // lies above .0005
  };
  for (const auto& c : kCases) ExpectFormats(c);
}

// Appending keeps the existing text and adds no separator of its own. The blank after .25 comes
// from the screen form.
TEST(FormatNumberTest, AppendAddsToWhatIsThere) {
  std::string line = "930301,";
  AppendNumber(line, 101.5f, NumberForm::kFile);
  AppendNumber(line, -0.25f, NumberForm::kScreen);
  EXPECT_EQ("930301,101.5-.25 ", line);
}

// ---------------------------------------------------------------------------
// Properties of the number text over millions of values, each checked
// against a slow, plainly exact model written here: the float's exact
// decimal expansion from a base-10^9 big integer, and the two roundings
// done on digit strings.

// A non-negative integer in base 10^9, least significant limb first.
class BigDecimal {
 public:
  // Even 0 is stored as one limb, so `limbs_` is never empty and ToString can take its last
  // element. Two limbs are enough here: 4294967295 becomes 294967295 and 4.
  explicit BigDecimal(std::uint32_t value) {
    limbs_.push_back(value % kBase);
    if (value >= kBase) limbs_.push_back(value / kBase);
  }
  // Schoolbook multiplication in place, from the least significant limb upwards, with the carry
  // handed to the next limb.
  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      // One operand must be widened before the multiplication, or the product would wrap at 32
      // bits. A limb below 10^9 times a 32-bit factor, plus the carry, fits in 64 bits.
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    // A loop, because with a large factor the last carry can itself reach 10^9 and need two new
    // limbs.
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }
  void MultiplyByPower(std::uint32_t base, int power) {
    for (int i = 0; i < power; ++i) Multiply(base);
  }
  std::string ToString() const {
    // Only the top limb is printed without padding. The others need their leading zeros: limbs 5
    // and 1 mean 1000000005, not 15.
    std::string text = std::to_string(limbs_.back());
    for (auto it = limbs_.rbegin() + 1; it != limbs_.rend(); ++it) {
      const std::string part = std::to_string(*it);
      text += std::string(9 - part.size(), '0') + part;
    }
    return text;
  }

 private:
  static constexpr std::uint32_t kBase = 1'000'000'000;
  std::vector<std::uint32_t> limbs_;
};

// value = 0.digits x 10^point, digits without leading zeros.
struct DigitString {
  // Decimal digits as characters, most significant first, so rounding can work on them without any
  // binary error.
  std::string digits;
  // How many digits stand before the decimal point; a negative value counts zeros after it. 101.5
  // is "1015" with point 3, and .0001 is "1" with point -3.
  int point;
};

// Takes the float apart into m * 2^e and expands that without rounding. The argument must be
// finite and have its sign bit clear, since the exponent is taken as all bits above the mantissa.
DigitString ExactDigits(float magnitude) {
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const int biased = static_cast<int>(bits >> 23);
  std::uint32_t m = bits & 0x7FFFFF;
  // A biased exponent of 0 marks a subnormal, which has no hidden bit and the fixed scale 2^-149.
  int e = -149;
  if (biased != 0) {
    // Normal values get their hidden leading bit back. The mantissa is then a 24-bit whole number,
    // so the bias of 127 grows by the 23 fraction bits to 150.
    m |= 1u << 23;
    e = biased - 150;
  }
  BigDecimal n(m);
  // With a non-negative exponent the value is a whole number, and the point comes after its last
  // digit.
  if (e >= 0) {
    n.MultiplyByPower(2, e);
    const std::string s = n.ToString();
    return {s, static_cast<int>(s.size())};
  }
  // m / 2^k = m * 5^k / 10^k
  n.MultiplyByPower(5, -e);
  const std::string s = n.ToString();
  // `e` is negative here, and dividing by 10^-e moves the point that many places left. For 0.5, m
  // is 2^23 and e is -24; the product is a 5 followed by 23 zeros, 24 digits, so the point is 24 -
  // 24 = 0.
  return {s, static_cast<int>(s.size()) + e};
}

// Half up to `count` digits, on the string.
DigitString RoundHalfUp(DigitString d, std::size_t count) {
  // Short strings are padded, so the result has exactly `count` digits on each path, and a second
  // rounding can rely on that.
  if (d.digits.size() <= count) {
    d.digits.resize(count, '0');
    return d;
  }
  // The first dropped digit decides alone, since 5 or more there means at least half a unit. It
  // must be read before the string is cut.
  const bool up = d.digits[count] >= '5';
  d.digits.resize(count);
  if (!up) return d;
  std::size_t i = count;
  while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
  // The string was all nines and is now all zeros, so the number has gained a place. Rounding
  // 99999995 to seven digits gives 1000000 with the point moved up by one.
  if (i == 0) {
    d.digits[0] = '1';
    ++d.point;
    return d;
  }
  ++d.digits[i - 1];
  return d;
}

// Builds the expected file text for a finite value: exact digits, two roundings, trimming, then
// the choice between plain and exponent form. Both zeros are answered at once, which also drops
// the sign of -0.
std::string ModelText(float value) {
  if (value == 0.0f) return "0";
  // Rounding to 16 digits first can change the outcome, so the two steps must not be merged. The
  // digits 1234567 4 99999999 6 become 1234567 5 00000000 and then 1234568, while a single
  // rounding to seven would give 1234567.
  DigitString d = RoundHalfUp(RoundHalfUp(ExactDigits(std::fabs(value)), 16), 7);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  const int n = static_cast<int>(d.digits.size());
  const int p = d.point;
  std::string text = value < 0 ? "-" : "";
  // `n - p` is the number of decimals when positive, so this allows at most seven places before
  // the point and at most seven after it. `n` has to be taken after the trailing zeros are gone.
  if (p <= 7 && p - n >= -7) {
    if (p >= n) {
      // Puts back the zeros that trimming removed from a whole number: "1" with point 7 becomes
      // 1000000.
      text.append(d.digits).append(p - n, '0');
    } else if (p >= 1) {
      text.append(d.digits, 0, p).append(1, '.').append(d.digits, p);
    } else {
      // Here `p` is zero or negative, and -p zeros separate the point from the first digit. "25"
      // with point 0 gives .25.
      text.append(1, '.').append(-p, '0').append(d.digits);
    }
    return text;
  }
  text.append(1, d.digits[0]);
  if (n > 1) text.append(1, '.').append(d.digits, 1);
  // `p` belongs to the form 0.digits, while the text has one digit before the point, hence one
  // less. 12345678 has point 8 and is written with E+07.
  const int exponent = p - 1;
  text.append(exponent < 0 ? "E-" : "E+");
  // The exponent has at least two digits.
  if (std::abs(exponent) < 10) text.append(1, '0');
  text.append(std::to_string(std::abs(exponent)));
  return text;
}

float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Every exponent at its edges, the neighbours of the powers of ten and of
// the halfway points between them, and small whole and half values.
std::vector<float> BoundaryValues() {
  std::vector<float> values;
  // Stopping before 255 leaves out infinities and NaNs. Exponent 0 brings in +0 and subnormals.
  // The list holds no negative values; its users test the negated value as well.
  for (std::uint32_t biased = 0; biased < 255; ++biased) {
    for (std::uint32_t m : {0u, 1u, 2u, 3u, 0x400000u, 0x7FFFFDu, 0x7FFFFEu, 0x7FFFFFu}) {
      values.push_back(FromBits(biased << 23 | m));
    }
  }
  for (int k = -45; k <= 38; ++k) {
    for (const char* form : {"1e%d", "5e%d", "9.9999995e%d", "9.999999e%d", "1.0000005e%d",
                             "1.2345675e%d", "4.9999995e%d"}) {
      char text[32];
      std::snprintf(text, sizeof text, form, k);
      float v = std::strtof(text, nullptr);
      // The largest forms pass the top of the range, for example 9.9999995e38, which reads as
      // infinity and has no number text to compare.
      if (!std::isfinite(v)) continue;
      // Four steps down and then nine values give the number itself with four neighbours on each
      // side. Close to 0 the downward steps stop at 0, and at the top the upward steps stop at
      // FLT_MAX, so the values stay finite and some repeat.
      for (int step = 0; step < 4; ++step) v = std::nextafter(v, 0.0f);
      for (int step = 0; step < 9; ++step, v = std::nextafter(v, FLT_MAX)) values.push_back(v);
    }
  }
  for (int i = 0; i <= 20000; ++i) {
    values.push_back(static_cast<float>(i) / 2);
    // Singles of this size are whole numbers, so the added half is rounded away. The run then
    // crosses 10000000, where the plain form ends.
    values.push_back(9999000.0f + static_cast<float>(i) / 2);
  }
  return values;
}

// Draws again when the exponent bits are all ones, which is infinity or NaN. Other patterns pass
// unchanged, so negative values, subnormals and both zeros can occur.
std::uint32_t RandomFiniteBits(std::mt19937& rng) {
  for (;;) {
    const std::uint32_t bits = static_cast<std::uint32_t>(rng());
    if (((bits >> 23) & 0xFF) != 0xFF) return bits;
  }
}

// A failed ASSERT leaves only this function, not the test that called it. The caller's loop goes
// on to the next value, and the screen check is skipped for the failed one.
void ExpectMatchesModel(float value) {
  const std::string want = ModelText(value);
  ASSERT_EQ(want, FormatNumber(value, NumberForm::kFile))
      << std::hexfloat << value << " bits " << std::hex << std::bit_cast<std::uint32_t>(value);
  // The screen text is derived from the model's file text. -0 is not below 0, so it gets the
  // leading blank like +0.
  std::string screen = value < 0 ? "" : " ";
  screen.append(want).append(1, ' ');
  ASSERT_EQ(screen, FormatNumber(value, NumberForm::kScreen)) << std::hexfloat << value;
}

TEST(FormatNumberPropertyTest, MatchesExactModelOnBoundaries) {
  for (const float v : BoundaryValues()) {
    ExpectMatchesModel(v);
    ExpectMatchesModel(-v);
  }
}

TEST(FormatNumberPropertyTest, MatchesExactModelOnRandomValues) {
  // A fixed seed repeats the same sequence in each run, so a reported value can be found again.
  std::mt19937 rng(20240301);
  for (int i = 0; i < 2'000'000; ++i) ExpectMatchesModel(FromBits(RandomFiniteBits(rng)));
}

TEST(FormatNumberPropertyTest, MatchesExactModelOnQuoteLikeValues) {
  // Prices in 1/64ths and 1/100ths, dates, volumes.
  std::mt19937 rng(930301);
  // The upper limit lies above 16777216, from where singles no longer hold each whole number, and
  // above 10000000, where the exponent form begins.
  std::uniform_int_distribution<int> whole(0, 20'000'000);
  for (int i = 0; i < 300'000; ++i) {
    const int n = whole(rng);
    ExpectMatchesModel(static_cast<float>(n));
    // Below 100000 a division by 64 is exact in a single, giving true binary fractions and ties.
    // The hundredths on the next line are mostly rounded by the division.
    ExpectMatchesModel(static_cast<float>(n % 100'000) / 64.0f);
    ExpectMatchesModel(static_cast<float>(n % 1'000'000) / 100.0f);
  }
}

// Half a unit in the 7th digit of |value| (two roundings: plus 1E-16 of it).
long double HalfSeventhDigit(float value) {
  // The first digit is worth 10^(point - 1), so the seventh is worth 10^(point - 7). For 101.5 the
  // point is 3 and the unit is .0001. The small factor leaves room for the first rounding and for
  // the error of the power itself.
  const int point = ExactDigits(std::fabs(value)).point;
  return 0.5L * std::pow(10.0L, point - 7) * (1 + 1e-9L);
}

// Writes a finite value, reads it back and checks in turn that the text is fully consumed, that
// the nearest single is found, that a second trip changes nothing, and that the total error stays
// within bounds.
void ExpectRoundTrip(float x) {
  const std::string text = FormatNumber(x, NumberForm::kFile);
  const NumberParse back = ParseNumber(text);
  ASSERT_FALSE(back.error) << text;
  ASSERT_EQ(text.size(), back.end) << text;
  // The nearest double, then the nearest single: never another neighbour.
  const auto want = static_cast<float>(std::strtod(text.c_str(), nullptr));
  ASSERT_EQ(std::bit_cast<std::uint32_t>(want), std::bit_cast<std::uint32_t>(back.value)) << text;
  // A fixed point: the value read back comes back again. (Not its text: 1E+28
  // reads as a single just below it, which is written 9.999999E+27.)
  const float again = ParseNumber(FormatNumber(back.value, NumberForm::kFile)).value;
  ASSERT_EQ(std::bit_cast<std::uint32_t>(back.value), std::bit_cast<std::uint32_t>(again))
      << text << " from " << std::hexfloat << x;
  // Zero has no leading digit from which a relative bound could be worked out. The checks above
  // have covered it already.
  if (x == 0.0f) return;
  // Widening before the subtraction keeps the difference from being rounded to single precision.
  const long double error = std::fabs(static_cast<long double>(back.value) - x);
  // The wider of the two gaps next to the value read back (they differ at a
  // power of two).
  const long double y = back.value;
  // Stepping towards twice the value moves away from zero for either sign, so the same line serves
  // negative numbers.
  const long double ulp = std::max(std::fabs(std::nextafter(back.value, 0.0f) - y),
                                   std::fabs(std::nextafter(back.value, 2 * back.value) - y));
  // Writing may be off by half a unit of the seventh digit and reading by half a gap between
  // singles; the bound is their sum.
  ASSERT_LE(error, HalfSeventhDigit(x) + ulp / 2) << text << " from " << std::hexfloat << x;
}

TEST(NumberRoundTripPropertyTest, FormatThenParseGivesSevenDigits) {
  for (const float v : BoundaryValues()) {
    ExpectRoundTrip(v);
    ExpectRoundTrip(-v);
  }
  std::mt19937 rng(101);
  for (int i = 0; i < 500'000; ++i) ExpectRoundTrip(FromBits(RandomFiniteBits(rng)));
}

// The single must survive, not necessarily its text. Where singles lie further apart than
// seven-digit decimals, as just below 10^10 with gaps of 1024 against 1000, the written digits may
// differ from the drawn ones and still read as the same single.
TEST(NumberRoundTripPropertyTest, SevenDigitValuesComeBackUnchanged) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::uint32_t> digits(1'000'000, 9'999'999);
  std::uniform_int_distribution<int> exponent(-44, 38);
  for (int i = 0; i < 300'000; ++i) {
    // The drawn number has seven digits before its implied point, so subtracting 6 makes
    // `exponent` the power of the first digit: 1234567E-6 is 1.234567.
    const std::string text = std::to_string(digits(rng)) + "E" + std::to_string(exponent(rng) - 6);
    const float x = static_cast<float>(std::strtod(text.c_str(), nullptr));
    if (!std::isfinite(x) || x < FLT_MIN) continue;  // 7 digits need a normal value
    const std::string written = FormatNumber(x, NumberForm::kFile);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(x),
              std::bit_cast<std::uint32_t>(ParseNumber(written).value))
        << text << " written " << written;
  }
}

// The model reading: the first 18 significant digits, the rest only moving
// the point, then the nearest double and the nearest single.
float ModelParse(const std::string& mantissa, int exponent, bool* overflow) {
  // Expects digits with at most one point and no sign. `digits` is kept as a whole number, and
  // `point_shift` collects the power of ten that restores its size.
  std::string digits;
  int point_shift = 0;
  bool seen_point = false;
  for (const char c : mantissa) {
    if (c == '.') {
      seen_point = true;
      continue;
    }
    // Leading zeros are not significant, but those after the point still move it. In ".0015" two
    // zeros and two digits give a shift of -4, and the text becomes 15e-4.
    if (digits.empty() && c == '0') {
      if (seen_point) --point_shift;
      continue;
    }
    // From the nineteenth digit on, a digit before the point only multiplies by ten, and one after
    // the point changes nothing. A whole number of 20 digits is therefore its first 18 with a
    // shift of 2.
    if (digits.size() < 18) {
      digits += c;
      if (seen_point) --point_shift;
    } else if (!seen_point) {
      ++point_shift;
    }
  }
  *overflow = false;
  // Without a significant digit the result is 0 whatever the exponent says, so "0E99999" is no
  // overflow.
  if (digits.empty()) return 0.0f;
  const std::string text = digits + "e" + std::to_string(exponent + point_shift);
  // Rounding goes through a double on purpose, as the result can differ from a direct rounding to
  // single. A number beyond double becomes infinite here and stays infinite as a single, so one
  // test catches both overflows.
  const double d = std::strtod(text.c_str(), nullptr);
  const auto f = static_cast<float>(d);
  *overflow = std::isinf(f);
  return f;
}

TEST(ParseNumberPropertyTest, MatchesModelOnRandomDecimals) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> length(1, 30);
  std::uniform_int_distribution<int> digit(0, 9);
  // Wide enough to reach both results that round to 0 and results that overflow.
  std::uniform_int_distribution<int> exponent(-70, 50);
  for (int i = 0; i < 1'000'000; ++i) {
    std::string mantissa;
    const int n = length(rng);
    // A point equal to `n` is never reached by the loop, which leaves a mantissa without one. With
    // 0 the point comes first.
    const int point = std::uniform_int_distribution<int>(0, n)(rng);
    // Runs of zeros and nines make halfway and carry cases common.
    const int style = i % 3;
    for (int k = 0; k < n; ++k) {
      if (k == point) mantissa += '.';
      // Style 0 draws even digits; styles 1 and 2 put a fixed 0 or 9 in about seven of ten places
      // and draw the rest.
      const int dv = style == 0 ? digit(rng) : (digit(rng) < 7 ? (style == 1 ? 0 : 9) : digit(rng));
      mantissa += static_cast<char>('0' + dv);
    }
    const int e = exponent(rng);
    const std::string field = mantissa + "E" + std::to_string(e);
    bool overflow = false;
    const float want = ModelParse(mantissa, e, &overflow);
    const NumberParse got = ParseNumber(field);
    // Checked before the overflow branch because a number that is too large must still be consumed
    // to its end.
    ASSERT_EQ(field.size(), got.end) << field;
    if (overflow) {
      ASSERT_EQ(ErrorCode::kOverflow, got.error) << field;
      continue;
    }
    ASSERT_FALSE(got.error) << field;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(want), std::bit_cast<std::uint32_t>(got.value)) << field;
  }
}

// The plain decimals of quote files (a "-", digits, at most one point) at
// the edges of the 18 digits that count and of exact doubles, and random
// ones, against the model.
TEST(ParseNumberPropertyTest, PlainDecimalsMatchTheModel) {
  // The model knows no sign, so the minus is cut off first and applied to the result afterwards.
  const auto check = [](const std::string& field) {
    const bool negative = !field.empty() && field[0] == '-';
    bool overflow = false;
    const float model = ModelParse(field.substr(negative ? 1 : 0), 0, &overflow);
    // Zero, and negative zero, read as +0.
    const float want = negative && model != 0.0f ? -model : model;
    const NumberParse got = ParseNumber(field);
    ASSERT_FALSE(got.error) << field;
    ASSERT_EQ(field.size(), got.end) << field;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(want), std::bit_cast<std::uint32_t>(got.value)) << field;
  };
  // 9007199254740993 is 2^53 + 1, the first whole number that a double cannot hold. The 18- and
  // 19-digit fields lie on both sides of the limit of significant digits.
  for (const char* field : {"101.5", "-.5", "5.", "-0", "0.00000000000000001",
                            "0.000000000000000001", "9007199254740993", "9007199254740992",
                            "123456789012345678", "1234567890123456789", "-99999999.99999999"}) {
    check(field);
  }
  std::mt19937_64 random(20261225);
  // Listing 9 three times and 0 twice makes long carries and zero runs more frequent. The size
  // less one keeps the terminating null from being drawn.
  static const char kDigits[] = "0123456789990";
  for (int n = 0; n < 400000; ++n) {
    std::string field;
    const std::size_t size = 1 + random() % 20;
    for (std::size_t i = 0; i < size; ++i) field += kDigits[random() % (sizeof kDigits - 1)];
    // The position may equal the length, so the point can come first, last or anywhere between.
    // The minus goes in afterwards and so stays in front.
    if (random() % 2 == 0) field.insert(random() % (field.size() + 1), ".");
    if (random() % 3 == 0) field.insert(0, "-");
    check(field);
  }
}

// The written form is what FormatNumber writes: for every field of up to
// 6 digits and points, with and without "-", and for random ones of 7 and
// 8, IsWrittenForm holds only for a field that is FormatNumber's text for
// the value it reads as, and refuses such a field only below .1.
TEST(IsWrittenFormTest, AgreesWithFormatNumberOnEveryShortField) {
  // The two directions are not equally strict. Accepting a field that the formatter would write
  // otherwise is a failure, but refusing a written one is allowed for magnitudes below .1.
  const auto check = [](const std::string& field) {
    const float value = ParseNumber(field).value;
    const bool written = FormatNumber(value, NumberForm::kFile) == field;
    if (IsWrittenForm(field)) {
      ASSERT_TRUE(written) << field;
    } else if (written) {
      ASSERT_LT(std::fabs(value), 0.1f) << field;
    }
  };
  static const char kBytes[] = "0123456789.";
  // Short fields are tried exhaustively, including malformed ones with several points. Each is
  // also tried with a minus in front.
  testing_support::ForEveryField(kBytes, 6, [&](const std::string& field) {
    check(field);
    check("-" + field);
  });
  std::string field;
  std::mt19937_64 random(20270103);
  for (int n = 0; n < 1'000'000; ++n) {
    field.clear();
    const std::size_t size = 7 + random() % 2;
    // The 11 covers the ten digits and the point but not the terminating null.
    for (std::size_t i = 0; i < size; ++i) field += kBytes[random() % 11];
    check(random() % 2 == 0 ? field : "-" + field);
  }
}

// .05 shows the permitted refusal: the formatter does write it, yet the check says no. 101.50,
// 0.25 and 5. are refused because they read well but would be written differently, and 12345678
// because it has more than seven digits.
TEST(IsWrittenFormTest, Table) {
  const struct {
    const char* field;
    bool written;
  } kCases[] = {{"0", true},    {"-0", false},     {"101.5", true},     {"101.50", false},
                {"5.", false},  {".25", true},     {"0.25", false},     {".1", true},
                {".05", false}, {"1234567", true}, {"12345678", false}, {"-.5", true},
                {"1e5", false}, {"", false},       {"-", false},        {"1.2.3", false},
                {"100", true},  {" 1", false},     {"\"1\"", false}};
  for (const auto& c : kCases) EXPECT_EQ(c.written, IsWrittenForm(c.field)) << c.field;
}

}  // namespace
}  // namespace fixer

#include "fixer/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <optional>
#include <string>

namespace fixer {
namespace {


constexpr char kTab = '\t';
constexpr char kLf = '\n';

struct ParseCase {
  const char* name;
  std::string field;
  float value;
  std::size_t end;
  std::optional<ErrorCode> error;
};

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
      {"dropped digits still move the point", "123456789012345678901234",
       0x1.a249b2p+76f, 24, {}},
      {"leading zeros are not significant", "0000000000000000000000000001.5",
       0x1.8p+0f, 30, {}},
      {"many zeros after the point", "0.000000000000000000000000000000000000000015",
       0x1.4e8p-136f, 44, {}},
      {"18 digits after many zeros",
       "0.0000000000000000000000000000000000000123456789012345678999",
       0x1.0cdd76p-126f, 60, {}},
  };
  for (const auto& c : kCases) ExpectParses(c, FieldKind::kFile);
}

TEST(ParseNumberTest, VeryLongDigitStrings) {
  const std::string ones_of_thirds = "3." + std::string(998, '3');
  ExpectParses({"1000 digits", ones_of_thirds, 0x1.aaaaaap+1f, 1000, {}}, FieldKind::kFile);
  const std::string big = "1" + std::string(999, '0');
  ExpectParses({"1000-digit whole number", big, 0.0f, 1000, ErrorCode::kOverflow},
               FieldKind::kFile);
  const std::string tiny = "." + std::string(998, '0') + "1";
  ExpectParses({"1E-999", tiny, 0.0f, 1000, {}}, FieldKind::kFile);
  const std::string back = "." + std::string(998, '0') + "1E999";
  ExpectParses({"zeros and exponent cancel", back, 0x1p+0f, 1004, {}}, FieldKind::kFile);
  // A point moved by a million places, brought back by a 7-digit exponent.
  const std::string far_back = "." + std::string(1'000'005, '0') + "1E1000010";
  ExpectParses({"seven-digit exponent", far_back, 1e4f, far_back.size(), {}}, FieldKind::kFile);
  const std::string far_down = "1" + std::string(1'000'010, '0') + "E-1000009";
  ExpectParses({"seven-digit negative exponent", far_down, 10.0f, far_down.size(), {}},
               FieldKind::kFile);
  const std::string long_whole = std::string(500, '0') + "250" + std::string(30, '9') + ".";
  ExpectParses({"leading zeros, then 33 digits", long_whole, 0x1.8c0218p+107f, 534, {}},
               FieldKind::kFile);
}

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
      {"percent after a lone exponent letter", "5D%", 0.0f, 3,
       ErrorCode::kTypeMismatch},
      {"percent with leading zeros", "00000000000000000000005%", 0x1.4p+2f, 24, {}},
      {"ampersand at the 32-bit top", "2147483647&", 0x1p+31f, 11, {}},
      {"ampersand at the 32-bit bottom", "-2147483648&", -0x1p+31f, 12, {}},
      {"ampersand beyond 32 bits", "2147483648&", 0.0f, 11, ErrorCode::kTypeMismatch},
      {"ampersand after a point", "1.5&", 0.0f, 4, ErrorCode::kTypeMismatch},
      {"ampersand with 20 digits", "12345678901234567890&", 0.0f, 21,
       ErrorCode::kTypeMismatch},
      {"hex with percent", "&HFFFF%", -0x1p+0f, 7, {}},
      {"32-bit hex with percent", "&H10000%", 0.0f, 8, ErrorCode::kTypeMismatch},
      {"32-bit hex with ampersand", "&H10000&", 0x1p+16f, 8, {}},
      {"mark without a number is not taken", "%", 0.0f, 0, {}},
      {"mark after a tab", std::string("5") + kTab + "%", 0x1.4p+2f, 3, {}},
      {"only one mark", "5!!", 0x1.4p+2f, 2, {}},
  };
  for (const auto& c : kCases) ExpectParses(c, FieldKind::kFile);
}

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
      {0x1p-149f, "1.401298E-45", " 1.401298E-45 "},   // smallest subnormal
      {0x1p-148f, "2.802597E-45", " 2.802597E-45 "},
      {0x1.fffffcp-127f, "1.175494E-38", " 1.175494E-38 "},  // largest subnormal
      {1e-30f, "1E-30", " 1E-30 "},
      {2.5e-3f, ".0025", " .0025 "},
      {0x1.0624dep-11f, ".0005", " .0005 "},  // lies above .0005
  };
  for (const auto& c : kCases) ExpectFormats(c);
}

TEST(FormatNumberTest, AppendAddsToWhatIsThere) {
  std::string line = "930301,";
  AppendNumber(line, 101.5f, NumberForm::kFile);
  AppendNumber(line, -0.25f, NumberForm::kScreen);
  EXPECT_EQ("930301,101.5-.25 ", line);
}

}  // namespace
}  // namespace fixer

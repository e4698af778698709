/*
 * Checks the code page 437 tables in both directions: Cp437ToUtf8 from a code to its glyph,
 * Cp437FromUnicode from a character back to a code. Spot values fix particular glyphs, and a round
 * trip over 1 to 255 ties the two directions together, with DecodeWhole as a decoder independent
 * of them. The last tests cover characters without a code and those that share one.
 */
#include "common/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace common {
namespace {

TEST(Cp437Test, GlyphsOfSpotCodes) {
  const struct {
    int code;
    std::string_view utf8;
  } kCases[] = {
      {0x00, " "},  // draws nothing
      {0x01, "☺"}, {0x02, "☻"},        {0x07, "•"}, {0x0A, "◙"}, {0x0D, "♪"},  {0x1A, "→"},
      {0x1B, "←"}, {0x1F, "▼"},        {0x20, " "}, {0x41, "A"}, {0x5C, "\\"}, {0x7E, "~"},
      {0x7F, "⌂"}, {0x80, "Ç"},        {0x82, "é"}, {0x9E, "₧"}, {0xB0, "░"},  {0xB3, "│"},
      {0xBA, "║"}, {0xBB, "╗"},        {0xBC, "╝"}, {0xC4, "─"}, {0xC8, "╚"},  {0xC9, "╔"},
      {0xCD, "═"}, {0xDB, "█"},        {0xE1, "ß"}, {0xE6, "µ"}, {0xF9, "∙"},  {0xFA, "·"},
      {0xFE, "■"}, {0xFF, "\xC2\xA0"},  // no-break space
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.utf8, Cp437ToUtf8(static_cast<std::uint8_t>(c.code)));
  }
}

// Decodes one UTF-8 character that fills `bytes`; U+FFFF when it does not.
char32_t DecodeWhole(std::string_view bytes) {
  // Through unsigned char, because a plain char may be signed: 0xC3 would then be negative and
  // pass the `< 0x80` test as ASCII.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() == 1 && b(0) < 0x80) return b(0);
  if (bytes.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80) {
    // For example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, é.
    return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
  }
  if (bytes.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 &&
      (b(2) & 0xC0) == 0x80) {
    return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
  }
  // Empty input, stray continuation bytes and four-byte characters end here too.
  return 0xFFFF;
}

TEST(Cp437Test, EveryCodeButZeroRoundTripsThroughItsGlyph) {
  // Holds views, not copies: the bytes behind Cp437ToUtf8's results must outlive the loop.
  std::set<std::string_view> seen;
  // Starts at 1 because code 0 draws as a space, the glyph of 0x20, and so could neither come back
  // as itself nor be unique.
  for (int code = 1; code < 256; ++code) {
    SCOPED_TRACE(code);
    const std::string_view utf8 = Cp437ToUtf8(static_cast<std::uint8_t>(code));
    const char32_t cp = DecodeWhole(utf8);
    ASSERT_NE(char32_t{0xFFFF}, cp) << "not one UTF-8 character";
    EXPECT_EQ(std::optional<std::uint8_t>(code), Cp437FromUnicode(cp));
    EXPECT_TRUE(seen.insert(utf8).second) << "glyph shared with another code";
  }
}

TEST(Cp437Test, ControlCodePointsAndForeignCharactersHaveNoCode) {
  // The glyph drawn for a control code has a character of its own: 0x1B shows as ←, yet U+001B
  // itself maps to nothing. 0x110000 lies just past the last Unicode code point.
  for (char32_t cp : {U'\0', U'\t', U'\r', U'\x1B', U'\x1F', U'\x7F', U'\x80', U'\x9F', U'€', U'Ā',
                      U'😀', char32_t{0x110000}}) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    EXPECT_EQ(std::nullopt, Cp437FromUnicode(cp));
  }
}

TEST(Cp437Test, LookalikeCharactersTypedForPcGlyphs) {
  // These map one way only: β gives 0xE1, but 0xE1 gives ß back.
  const struct {
    char32_t cp;
    int code;
  } kCases[] = {
      {U' ', 0x20}, {U'β', 0xE1}, {U'μ', 0xE6}, {U'Ω', 0xEA}, {U'\u2126', 0xEA},  // ohm sign
      {U'∑', 0xE4}, {U'∅', 0xED}, {U'∈', 0xEE},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    EXPECT_EQ(std::optional<std::uint8_t>(c.code), Cp437FromUnicode(c.cp));
  }
}

}  // namespace
}  // namespace common

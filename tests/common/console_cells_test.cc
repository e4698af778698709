/*
 * Pins the conversions that turn code page 437 bytes and colour pairs into what a console's cells
 * hold, each against literal expected values.
 */
#include "common/console_cells.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(ConsoleCellsTest, GlyphsAsOneUtf16Unit) {
  const struct {
    std::uint8_t code;
    char16_t want;
  } kCases[] = {
      {'A', u'A'},  {0, u' '},    {1, u'\u263A'}, {127, u'\u2302'},  {0x82, u'é'},
      {0xC9, u'╔'}, {0xCD, u'═'}, {0xE1, u'ß'},   {0xFF, u'\u00A0'},
  };
  for (const auto& c : kCases) {
    // Widened to int so that a failure prints the code as a number, not as a character.
    SCOPED_TRACE(int{c.code});
    EXPECT_EQ(c.want, Cp437ToUtf16(c.code));
  }
}

TEST(ConsoleCellsTest, AttributeIsTheColourByte) {
  EXPECT_EQ(0x5F, ConsoleAttribute(15, 5));  // bright white on magenta
  EXPECT_EQ(0x20, ConsoleAttribute(0, 2));   // black on green
  // Background goes in the high four bits, foreground in the low: 1 * 16 + 14 = 0x1E.
  EXPECT_EQ((ConsoleCell{u'╔', 0x1E}), ConsoleCellOf(Cell{0xC9, 14, 1}));
}

TEST(ConsoleCellsTest, TextKeepsItsLineEndsAndShowsOtherControlBytes) {
  // CR and LF pass through unchanged, while 0x06, 0x01 and 0x08 become their glyphs.
  EXPECT_EQ(u"File \u2660\r\n\u263A\u25D8", Cp437TextToUtf16("File \x06\r\n\x01\x08"));
}

}  // namespace
}  // namespace common

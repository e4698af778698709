/*
 * Tests the grid of cells and the writing position of Screen without any rendering. A character in
 * column 80 leaves the position pending at column 81; the wrap, and a scroll if one is due, waits
 * for the next character or line end. Scrolling moves rows 1 to 24 and leaves row 25 alone. Each
 * test starts from the same cleared screen, and the last one holds Write to the result of
 * WriteChar byte by byte.
 */
#include "common/screen.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// A screen cleared in bright white on magenta, as the menu uses it.
Screen MagentaScreen() {
  Screen screen;
  // Clear fills with the current colours, so they must be set before it.
  screen.SetColors(15, 5, 15);
  screen.Clear();
  return screen;
}

TEST(ScreenTest, ClearFillsEveryRowInTheCurrentColoursAndHomes) {
  Screen screen = MagentaScreen();
  screen.SetPosition(10, 10);
  screen.Write("x");
  // Other colours than the first, so a cell Clear missed would show.
  screen.SetColors(0, 2, 0);
  screen.Clear();
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      ASSERT_EQ((Cell{' ', 0, 2}), screen.at(r, c)) << r << "," << c;
    }
  }
  EXPECT_EQ(1, screen.row());
  EXPECT_EQ(1, screen.column());
}

TEST(ScreenTest, CharacterInColumn80LeavesThePositionPending) {
  Screen screen = MagentaScreen();
  screen.SetPosition(3, 79);
  screen.Write("ab");
  EXPECT_TRUE(screen.pending());
  EXPECT_EQ(3, screen.row());
  EXPECT_EQ(81, screen.column());
  EXPECT_EQ('b', screen.at(3, 80).ch);
  EXPECT_EQ(' ', screen.at(4, 1).ch);  // nothing moved yet
  screen.Write("c");
  EXPECT_EQ('c', screen.at(4, 1).ch);
  EXPECT_EQ(4, screen.row());
  EXPECT_EQ(2, screen.column());
}

TEST(ScreenTest, LineEndAfterPendingColumnMovesOneRowOnly) {
  Screen screen = MagentaScreen();
  screen.SetPosition(3, 80);
  screen.Write("z");
  // The pending wrap and the line end count as one: moving for both would end on row 5.
  screen.LineEnd();
  EXPECT_EQ(4, screen.row());
  EXPECT_EQ(1, screen.column());
}

TEST(ScreenTest, LineEndOnRows24And25ScrollsRows1To24Only) {
  for (int start_row : {24, 25}) {
    SCOPED_TRACE(start_row);
    Screen screen = MagentaScreen();
    screen.SetPosition(1, 1);
    screen.Write("top");
    screen.SetPosition(2, 1);
    screen.Write("second");
    screen.SetPosition(25, 1);
    screen.Write("bottom");
    // The row scrolled in takes the colours current at the line end, 14 on 1, while the old row
    // 24, now row 23, keeps 15 on 5.
    screen.SetColors(14, 1, 0);
    screen.SetPosition(start_row, 10);
    screen.LineEnd();
    EXPECT_EQ(24, screen.row());
    EXPECT_EQ(1, screen.column());
    EXPECT_EQ("second", screen.RowText(1).substr(0, 6));
    EXPECT_EQ("bottom", screen.RowText(25).substr(0, 6));  // row 25 stays
    EXPECT_EQ((Cell{' ', 14, 1}), screen.at(24, 1));       // new row 24
    EXPECT_EQ((Cell{' ', 15, 5}), screen.at(23, 1));
  }
}

TEST(ScreenTest, PendingPositionOnRow25ScrollsBeforeTheNextCharacter) {
  Screen screen = MagentaScreen();
  screen.SetPosition(24, 1);
  screen.Write("row24");
  screen.SetPosition(25, 80);
  screen.Write("!");
  EXPECT_EQ('!', screen.at(25, 80).ch);
  EXPECT_EQ("row24", screen.RowText(24).substr(0, 5));  // drawing never scrolls
  // The pending wrap scrolls rows 1 to 24 and puts q at (24, 1), above the ! that stays in row 25.
  screen.Write("q");
  EXPECT_EQ("row24", screen.RowText(23).substr(0, 5));
  EXPECT_EQ('q', screen.at(24, 1).ch);
  EXPECT_EQ('!', screen.at(25, 80).ch);
}

TEST(ScreenTest, ItemLongerThanTheRestOfTheRowStartsANewRowUnlessAtColumn1) {
  Screen screen = MagentaScreen();
  // From column 75 six cells are left, so seven characters go to the next row whole.
  screen.SetPosition(5, 75);
  screen.WriteItem("1234567");  // 7 > 80 - 75 + 1
  EXPECT_EQ('1', screen.at(6, 1).ch);
  screen.SetPosition(8, 75);
  screen.WriteItem("12345");  // exactly fits
  EXPECT_EQ('5', screen.at(8, 79).ch);
  screen.SetPosition(10, 1);
  screen.WriteItem(std::string(85, 'x'));  // at column 1: no line end first
  EXPECT_EQ('x', screen.at(10, 1).ch);
  // 80 characters fill row 10 and the other 5 end at (11, 5).
  EXPECT_EQ('x', screen.at(11, 5).ch);
}

TEST(ScreenTest, ControlBytesAreCharactersNotActions) {
  Screen screen = MagentaScreen();
  screen.SetPosition(2, 2);
  screen.Write(std::string_view("\r\n\x1b\x07", 4));
  EXPECT_EQ(2, screen.row());
  EXPECT_EQ(6, screen.column());
  EXPECT_EQ(0x1b, screen.at(2, 4).ch);
}

// Runs of every length up to two rows, from columns and rows where they
// end within the row, on column 80 or wrap (also past row 25), in colours
// with both nibbles set: the screen ends as writing the bytes one by one
// leaves it, cells, position and version alike.
TEST(ScreenTest, WriteOfARunEqualsItsCharactersOneByOne) {
  std::string bytes(2 * kColumns, ' ');
  // The factor 37 is odd, so the 160 bytes are all different and one written to the wrong cell is
  // noticed.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + 11);
  for (int row : {3, 25}) {
    for (int column : {1, 2, 17, 65, 80}) {
      // Size 0 is included: an empty Write must leave position and version as they were.
      for (std::size_t size = 0; size <= bytes.size(); ++size) {
        SCOPED_TRACE(testing::Message() << row << "," << column << " size " << size);
        Screen runs = MagentaScreen();
        Screen chars = MagentaScreen();
        for (Screen* screen : {&runs, &chars}) {
          screen->SetPosition(row, column);
          screen->SetColors(14, 9, 0);
        }
        runs.Write(std::string_view(bytes).substr(0, size));
        for (std::size_t i = 0; i < size; ++i) chars.WriteChar(static_cast<std::uint8_t>(bytes[i]));
        for (int r = 1; r <= kRows; ++r) {
          for (int c = 1; c <= kColumns; ++c)
            ASSERT_EQ(chars.at(r, c), runs.at(r, c)) << r << "," << c;
        }
        ASSERT_EQ(chars.row(), runs.row());
        ASSERT_EQ(chars.column(), runs.column());
        ASSERT_EQ(chars.version(), runs.version());
      }
    }
  }
}

}  // namespace
}  // namespace common

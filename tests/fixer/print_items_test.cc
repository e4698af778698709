/*
 * Prints lists of texts and numbers onto an in-memory Screen and checks where each item lands. The
 * tests set the cursor, call PrintItems or NextPrintZone, then compare whole 80-column rows, built
 * by Row, and the final cursor position. Together they fix the layout: print zones start at
 * columns 1, 15, 29, 43 and 57, and the end of a list also ends its line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/screen.h"
#include "fixer/number_text.h"
#include "fixer/record_text.h"

namespace fixer {
namespace {

using common::Screen;

// A row of 80 columns, blank but for the texts placed at their columns
// (from 1).
std::string Row(std::vector<std::pair<int, std::string>> placed) {
  // The row stays 80 long only while each placed text ends by column 80; a longer one would make
  // the string grow, and no screen row could match it.
  std::string row(common::kColumns, ' ');
  for (const auto& [column, text] : placed) row.replace(column - 1, text.size(), text);
  return row;
}

TEST(PrintItemsTest, TwoLinesInPrintZones) {
  Screen screen;
  // The third item's text, 1.234568E+07 with a blank on each side, has 14 characters. From column
  // 29 it leaves the cursor at 43, itself a zone start, so the next item goes on to 57 and the
  // fifth, with no zone left, to row 2.
  const PrintItem items[] = {"ABC", 930301.0f, 12345678.0f, 0.25f,
                             -3.0f, 1234567.0f, 101.5f,     0.0001f};
  PrintItems(screen, items);
  EXPECT_EQ(Row({{1, "ABC"}, {15, " 930301 "}, {29, " 1.234568E+07 "}, {57, " .25 "}}),
            screen.RowText(1));
  EXPECT_EQ(Row({{1, "-3 "}, {15, " 1234567 "}, {29, " 101.5 "}, {43, " .0001 "}}),
            screen.RowText(2));
  EXPECT_EQ(Row({}), screen.RowText(3));
  EXPECT_EQ(3, screen.row());
  EXPECT_EQ(1, screen.column());
}

// The echo of a record by the update of the symbol files: an item that ends
// exactly on a zone boundary (column 28) skips the zone at column 29.
TEST(PrintItemsTest, EchoOfAnUpdatedRecord) {
  Screen screen;
  screen.SetPosition(10, 1);
  const PrintItem items[] = {"ABC", 930301.0f, 101.5f,      0.25f,
                             -3.0f, 1234567.0f, 12345678.0f, 0.0001f};
  PrintItems(screen, items);
  EXPECT_EQ(Row({{1, "ABC"}, {15, " 930301 "}, {29, " 101.5 "}, {43, " .25 "},
                 {57, "-3 "}}),
            screen.RowText(10));
  EXPECT_EQ(Row({{1, " 1234567 "}, {15, " 1.234568E+07 "}, {43, " .0001 "}}),
            screen.RowText(11));
  EXPECT_EQ(12, screen.row());
  EXPECT_EQ(1, screen.column());
}

// The last two cases differ by two characters: from column 15 a row has 66 columns left, so the
// text of 68 moves to row 2, while the text of 66 stays and ends in column 80 without adding a
// blank row.
TEST(PrintItemsTest, ZoneRules) {
  const struct {
    const char* name;
    std::vector<PrintItem> items;
    std::string row1;
    std::string row2;
    int end_row;
  } kCases[] = {
      {"the sixth zone is never used",
       {"a", "b", "c", "d", "e", "f"},
       Row({{1, "a"}, {15, "b"}, {29, "c"}, {43, "d"}, {57, "e"}}),
       Row({{1, "f"}}),
       3},
      {"an item of 14 fills its zone and skips the next",
       {"ABCDEFGHIJKLMN", "x"},
       Row({{1, "ABCDEFGHIJKLMN"}, {29, "x"}}),
       Row({}),
       2},
      {"an item of 13 leaves one blank",
       {"ABCDEFGHIJKLM", "x"},
       Row({{1, "ABCDEFGHIJKLM"}, {15, "x"}}),
       Row({}),
       2},
      {"an empty item still takes a zone",
       {"", "x"},
       Row({{15, "x"}}),
       Row({}),
       2},
      {"an item longer than the rest of the row starts a new line",
       {"A", std::string_view("0123456789012345678901234567890123456789"
                              "0123456789012345678901234567")},
       Row({{1, "A"}}),
       Row({{1, "0123456789012345678901234567890123456789"
                "0123456789012345678901234567"}}),
       3},
      {"an item that just fits stays on the row",
       {"A", std::string_view("0123456789012345678901234567890123456789"
                              "01234567890123456789012345")},
       Row({{1, "A"},
            {15, "0123456789012345678901234567890123456789"
                 "01234567890123456789012345"}}),
       Row({}),
       2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    PrintItems(screen, c.items);
    EXPECT_EQ(c.row1, screen.RowText(1));
    EXPECT_EQ(c.row2, screen.RowText(2));
    EXPECT_EQ(c.end_row, screen.row());
    EXPECT_EQ(1, screen.column());
  }
}

TEST(PrintItemsTest, ItemEndingInColumn80MakesOneLineEndOnly) {
  Screen screen;
  // From column 67 the 14 characters end exactly in column 80. The move to the next zone is then
  // the only line end, so Z lands on row 6 and not on row 7.
  screen.SetPosition(5, 67);
  const PrintItem items[] = {"ABCDEFGHIJKLMN", "Z"};
  PrintItems(screen, items);
  EXPECT_EQ(Row({{67, "ABCDEFGHIJKLMN"}}), screen.RowText(5));
  EXPECT_EQ(Row({{1, "Z"}}), screen.RowText(6));
  EXPECT_EQ(7, screen.row());

  screen.SetPosition(9, 67);
  const PrintItem last[] = {"ABCDEFGHIJKLMN"};
  PrintItems(screen, last);
  EXPECT_EQ(10, screen.row());
  EXPECT_EQ(1, screen.column());
  EXPECT_EQ(Row({}), screen.RowText(10));
}

TEST(PrintItemsTest, ItemLongerThanARowAtColumn1Wraps) {
  Screen screen;
  const std::string long_text(90, 'x');
  // The item refers to the characters of long_text, which has to outlive the call. At column 1 a
  // new line would give no more room, so the text is split into 80 and 10.
  const PrintItem items[] = {std::string_view(long_text), "y"};
  PrintItems(screen, items);
  EXPECT_EQ(std::string(80, 'x'), screen.RowText(1));
  // Ten characters on row 2 end at column 10; the next zone is at 15.
  EXPECT_EQ(Row({{1, std::string(10, 'x')}, {15, "y"}}), screen.RowText(2));
}

TEST(PrintItemsTest, ScrollsAtTheFootAndLeavesRow25) {
  Screen screen;
  screen.SetPosition(25, 1);
  screen.Write("status");
  screen.SetPosition(1, 1);
  screen.Write("top");
  // Starting on row 24, the list scrolls twice: once on going to its second line and once at its
  // closing line end. That is why the first line is found on row 22 and the second on row 23.
  screen.SetPosition(24, 1);
  const PrintItem items[] = {"ABC", 930301.0f, 12345678.0f, 0.25f,
                             -3.0f, 1234567.0f, 101.5f,     0.0001f};
  PrintItems(screen, items);
  EXPECT_EQ(Row({{1, "ABC"}, {15, " 930301 "}, {29, " 1.234568E+07 "}, {57, " .25 "}}),
            screen.RowText(22));
  EXPECT_EQ(Row({{1, "-3 "}, {15, " 1234567 "}, {29, " 101.5 "}, {43, " .0001 "}}),
            screen.RowText(23));
  EXPECT_EQ(Row({}), screen.RowText(24));
  EXPECT_EQ(Row({{1, "status"}}), screen.RowText(25));
  EXPECT_EQ(Row({}), screen.RowText(1));  // "top" scrolled away
  EXPECT_EQ(24, screen.row());
  EXPECT_EQ(1, screen.column());
}

TEST(PrintItemsTest, TextBytesAreWrittenAsCharacters) {
  Screen screen;
  // The length is given because the text ends in a NUL, which a C string would not count. CR and
  // LF must fill cells too, so row 2 is reached only by the end of the list.
  const PrintItem items[] = {std::string_view("\x1a\xb3\r\n\x00", 5)};
  PrintItems(screen, items);
  EXPECT_EQ(0x1a, screen.at(1, 1).ch);
  EXPECT_EQ(0xb3, screen.at(1, 2).ch);
  EXPECT_EQ('\r', screen.at(1, 3).ch);
  EXPECT_EQ('\n', screen.at(1, 4).ch);
  EXPECT_EQ(0, screen.at(1, 5).ch);
  EXPECT_EQ(2, screen.row());
}

// A number item is written as a text item of its screen text is, from any
// column, the pending one past column 80 too: within the row, reaching
// column 80, or too long for the rest of the row.
TEST(PrintItemsTest, NumbersAsTheirTextsFromEveryColumn) {
  const std::vector<PrintItem> kLists[] = {
      {930301.0f, 12345678.0f, -3.0f, 1234567.0f, 101.5f, 0.0001f},
      {12345678.0f, -1.5e-20f, 12345678.0f, 0.0f, -12345678.0f},
      {930301.0f, "x", "y", -3.0f},
  };
  for (const auto& numbers : kLists) {
    std::vector<std::string> texts;
    for (const PrintItem& item : numbers) {
      const auto* number = std::get_if<float>(&item);
      texts.push_back(number != nullptr ? FormatNumber(*number, NumberForm::kScreen)
                                        : std::string(std::get<std::string_view>(item)));
    }
    // Made only after texts is complete: the items view its strings, and a later push_back could
    // move them.
    const std::vector<PrintItem> as_texts(texts.begin(), texts.end());
    for (int column = 1; column <= common::kColumns + 1; ++column) {
      SCOPED_TRACE(testing::Message() << texts[0] << "... from column " << column);
      const auto start = [column](Screen& screen) {
        screen.SetPosition(24, std::min(column, common::kColumns));
        if (column > common::kColumns) screen.Write("p");  // pending past the row
      };
      Screen expected;
      start(expected);
      PrintItems(expected, as_texts);
      Screen plain;
      start(plain);
      PrintItems(plain, numbers);
      for (int r = 1; r <= common::kRows; ++r) ASSERT_EQ(expected.RowText(r), plain.RowText(r));
      ASSERT_EQ(expected.row(), plain.row());
      ASSERT_EQ(expected.column(), plain.column());
    }
  }
}

// A zone start already lies inside its zone, so 15 leads to 29. With zones of 14 columns, 44 has
// (44 - 1) / 14 = 3 full zones before it, and the next start is 4 * 14 + 1 = 57. From 57 on, the
// cursor goes to the next row instead.
TEST(NextPrintZoneTest, FromEachKindOfColumn) {
  const struct {
    int from;  // screen column
    int row;
    int column;
  } kCases[] = {
      {1, 1, 15}, {2, 1, 15}, {14, 1, 15}, {15, 1, 29}, {43, 1, 57},
      {44, 1, 57}, {57, 2, 1}, {58, 2, 1}, {80, 2, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.from);
    Screen screen;
    screen.SetPosition(1, c.from);
    NextPrintZone(screen);
    EXPECT_EQ(c.row, screen.row());
    EXPECT_EQ(c.column, screen.column());
  }
}

}  // namespace
}  // namespace fixer

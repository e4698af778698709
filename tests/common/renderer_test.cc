/*
 * Fixes the exact bytes sent to the terminal for a Screen. RenderFrame with a null second argument
 * clears and sends the whole visible screen; with an earlier Screen it sends only the cells that
 * differ. A frame hides the cursor first, then sends moves and colours only as needed, and ends at
 * the writing position that the Screen's own Write and SetPosition calls left behind.
 */
#include "common/renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace common {
namespace {

constexpr std::string_view kHide = "\x1b[?25l";

TEST(RenderFrameTest, FullFrameClearsAndSendsEveryCell) {
  const Screen blank;
  std::string want = "\x1b[?25l\x1b[0m\x1b[2J";
  for (int r = 1; r <= kRows; ++r) {
    want += "\x1b[" + std::to_string(r) + ";1H";
    if (r == 1) want += "\x1b[37;40m";  // white on black, set once
    want += std::string(80, ' ');
  }
  // The last cell leaves the terminal's cursor in doubt: placed explicitly.
  want += "\x1b[1;1H";
  EXPECT_EQ(want, RenderFrame(blank, nullptr));
}

TEST(RenderFrameTest, FullFrameShowsCodePage437AsUtf8) {
  Screen now;
  // The length is given because the text holds a zero byte, at which a C string would end.
  now.Write(std::string_view("\xC9\xCD\xBB\x1B\x00\x07", 6));
  const std::string frame = RenderFrame(now, nullptr);
  // Escape and bell are glyphs here: nothing of the data acts on the terminal.
  EXPECT_NE(std::string::npos, frame.find("\x1b[37;40m╔═╗← •    "));
  EXPECT_EQ(std::string::npos, frame.find('\a'));
}

TEST(RenderFrameTest, SmallChangeSendsOnlyThatCell) {
  Screen shown;
  shown.SetColors(15, 5, 15);
  shown.Clear();
  Screen now = shown;
  now.SetPosition(3, 5);
  now.Write("A");
  // The cursor already stands at the writing position (3, 6) afterwards.
  EXPECT_EQ("\x1b[?25l\x1b[3;5H\x1b[97;45mA", RenderFrame(now, &shown));
}

TEST(RenderFrameTest, UnchangedScreenOnlyPlacesTheCursor) {
  Screen now;
  now.SetPosition(14, 55);
  // Copied after SetPosition: even an unchanged writing position is sent again.
  const Screen shown = now;
  EXPECT_EQ("\x1b[?25l\x1b[14;55H", RenderFrame(now, &shown));
}

// In palette numbers bit 0 is blue and bit 2 red, in ANSI codes the reverse, and 8 and up use the
// bright codes. For p = 6, binary 110 turns into 011, giving 30 + 3 = 33; the background 9 is
// bright blue, 100 + 4 = 104.
TEST(RenderFrameTest, PaletteColoursGoThroughTheAnsiTable) {
  // Foreground p on background 15 - p; palette 1 is blue (34), 4 red (31).
  constexpr std::string_view kSgr[16] = {
      "\x1b[30;107m", "\x1b[34;103m", "\x1b[32;105m", "\x1b[36;101m",
      "\x1b[31;106m", "\x1b[35;102m", "\x1b[33;104m", "\x1b[37;100m",
      "\x1b[90;47m",  "\x1b[94;43m",  "\x1b[92;45m",  "\x1b[96;41m",
      "\x1b[91;46m",  "\x1b[95;42m",  "\x1b[93;44m",  "\x1b[97;40m",
  };
  const Screen shown;
  for (int p = 0; p < 16; ++p) {
    SCOPED_TRACE(p);
    Screen now;
    now.SetColors(p, 15 - p, 0);
    now.Write("x");
    EXPECT_EQ(std::string(kHide) + "\x1b[1;1H" + std::string(kSgr[p]) + "x",
              RenderFrame(now, &shown));
  }
}

// The colours are sent in parts: c changes only the foreground (93), d only the background (44). f
// keeps both, but e ended at column 5, so column 8 needs a move; h gets one because the cursor is
// in doubt after column 80.
TEST(RenderFrameTest, ColoursAndMovesOnlyWhenTheyChange) {
  const Screen shown;
  Screen now;
  now.SetPosition(2, 1);
  now.SetColors(15, 5, 0);
  now.Write("ab");
  now.SetColors(14, 5, 0);
  now.Write("c");
  now.SetColors(14, 1, 0);
  now.Write("de");
  now.SetPosition(2, 8);  // a gap of one unchanged cell
  now.Write("f");
  now.SetPosition(4, 80);  // column 80, then the line end to row 5
  now.Write("gh");
  EXPECT_EQ(
      "\x1b[?25l\x1b[2;1H\x1b[97;45mab\x1b[93mc\x1b[44mde\x1b[2;8Hf"
      "\x1b[4;80Hg\x1b[5;1Hh",
      RenderFrame(now, &shown));
}

TEST(RenderFrameTest, CursorAtTheWritingPositionWithItsShape) {
  const struct {
    const char* name;
    bool visible;
    CursorShape shape;
    std::string_view tail;
  } kCases[] = {
      {"hidden", false, CursorShape::kUnderline, "\x1b[25;80H"},
      {"underline", true, CursorShape::kUnderline, "\x1b[25;80H\x1b[3 q\x1b[?25h"},
      {"half block", true, CursorShape::kHalfBlock, "\x1b[25;80H\x1b[1 q\x1b[?25h"},
  };
  const Screen shown;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Screen now;
    now.SetPosition(25, 80);
    now.Write("x");  // leaves the position pending past column 80
    // Column 81 does not exist on the terminal, so the frame must end with the cursor brought back
    // to column 80; the shape is set before the cursor is shown.
    ASSERT_EQ(81, now.column());
    now.SetCursorVisible(c.visible);
    now.SetCursorShape(c.shape);
    EXPECT_EQ("\x1b[?25l\x1b[25;80H\x1b[37;40mx" + std::string(c.tail), RenderFrame(now, &shown));
  }
}

// A window of 24 rows: row 25 (the frame's bottom line) is never sent, and
// a writing position on row 25 shows on row 24.
TEST(RenderFrameTest, WindowOf24RowsLeavesOutRow25) {
  Screen now;
  now.SetPosition(24, 1);
  now.Write("a");
  now.SetPosition(25, 1);
  now.Write("b");
  const std::string full = RenderFrame(now, nullptr, 24);
  EXPECT_NE(std::string::npos, full.find("\x1b[24;1Ha")) << full;
  EXPECT_EQ(std::string::npos, full.find("\x1b[25;")) << full;
  EXPECT_EQ(std::string::npos, full.find('b')) << full;
  // The writing position (25, 2) keeps its column and is moved up to row 24.
  EXPECT_TRUE(full.ends_with("\x1b[24;2H")) << full;
  const Screen shown;
  EXPECT_EQ("\x1b[?25l\x1b[24;1H\x1b[37;40ma", RenderFrame(now, &shown, 24));
}

TEST(RenderFrameTest, WindowShowsTheScreenFrom80x24) {
  EXPECT_TRUE(WindowShowsScreen(24, 80));
  EXPECT_TRUE(WindowShowsScreen(25, 80));
  EXPECT_TRUE(WindowShowsScreen(50, 200));
  EXPECT_FALSE(WindowShowsScreen(23, 80));
  EXPECT_FALSE(WindowShowsScreen(24, 79));
}

TEST(RenderColorsTest, ScreenColoursForAChild) {
  EXPECT_EQ("\x1b[0;97;45m", RenderColors(15, 5));
  EXPECT_EQ("\x1b[0;34;41m", RenderColors(1, 4));
}

// The text is centred by its length: the long one has 46 characters, so in 80 columns it starts at
// (80 - 46) / 2 + 1 = 18. 40 columns cannot hold it and get the 21 characters of the short one, at
// 10; 12 columns get its first 12.
TEST(RenderTooSmallTest, CentredRequestCutToTheWindow) {
  const struct {
    int rows, columns;
    std::string_view want;
  } kCases[] = {
      {23, 80, "\x1b[12;18HPlease enlarge the window to 80x25 (now 80x23)"},
      {30, 60, "\x1b[15;8HPlease enlarge the window to 80x25 (now 60x30)"},
      {10, 40, "\x1b[5;10HNeed 80x25, now 40x10"},
      {3, 12, "\x1b[2;1HNeed 80x25, "},
      {1, 1, "\x1b[1;1HN"},
      {0, 0, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
    EXPECT_EQ("\x1b[?25l\x1b[0m\x1b[2J" + std::string(c.want), RenderTooSmall(c.rows, c.columns));
  }
}

TEST(RenderRestoreTest, ResetsColoursAndShapeAndShowsTheCursorInPlace) {
  EXPECT_EQ("\x1b[0m\x1b[0 q\x1b[?25h", RenderRestore());
}

}  // namespace
}  // namespace common

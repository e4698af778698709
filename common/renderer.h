#pragma once
// Paints the screen model on a VT/xterm-compatible terminal. Pure: builds the
// bytes to send and never writes them itself.

#include <string>
#include <string_view>

#include "common/screen.h"

namespace common {

// The bytes that bring a terminal from showing `shown` to showing `now`: only
// changed cells are sent; `shown` null means the terminal's contents are
// unknown and everything is sent. The result hides the cursor while it
// paints and ends with the cursor placed, shaped and shown as `now` says.
// The 80x25 screen sits at the terminal's top-left; only its first `rows`
// rows are painted (a window of 24 rows leaves out row 25, which only ever
// holds the frame's bottom line), and a cursor below them stands on the
// last of them.
std::string RenderFrame(const Screen& now, const Screen* shown, int rows = kRows);

// A window shows the screen when it has at least 80 columns and 24 rows.
inline constexpr int kFewestWindowRows = kRows - 1;
bool WindowShowsScreen(int rows, int columns);

// The bytes that show a one-line request for a larger window on a terminal
// of `rows` x `columns` that cannot show the screen: the window cleared and
// "Please enlarge the window to 80x25 (now COLUMNSxROWS)" centred on its
// middle row, or where that is too wide "Need 80x25, now COLUMNSxROWS", cut
// to the width. The cursor is left hidden. After it the
// terminal's contents are unknown: the next frame must be a full one.
std::string RenderTooSmall(int rows, int columns);

// The request that a window of `rows` x `columns` that cannot show the
// screen shows:
// its text, centred at (row, column), cut to the width; no text when the
// window has no cells.
struct SizeRequest {
  int row = 1;
  int column = 1;
  std::string text;
};
SizeRequest TooSmallRequest(int rows, int columns);

// The bytes that give the terminal back: colours reset, the terminal's
// default cursor shape, cursor visible. The cursor is not moved: the last
// frame left it at the writing position, where the user expects it.
std::string RenderRestore();

// What gives the shell a line of its own after the last thing a run drew
// on the cursor's row: CR LF, the cursor to the start of the next row (the
// window scrolls once when that row was its last).
inline constexpr std::string_view kLineForTheShell = "\r\n";

// The bytes that paint `text` on the cursor's row from column 4 in black on
// green (SGR 30;42) without moving the cursor and without asking the
// terminal where it is: save the cursor (ESC 7), move to column 4 of its
// row (CHA, ESC [ 4 G), set the colours, the text, reset the colours,
// restore the cursor (ESC 8). quarlen's reports.
std::string PaintAtCursorRow(std::string_view text);

// The bytes that end a run that drew the screen, leaving it as drawn: the
// colours reset, the cursor to column 1 of the screen's last row (of the
// window's last, in a window of 24 rows), then kLineForTheShell. So the
// shell's prompt comes on a new row below the frame, in its own colours.
std::string RenderLineBelow();

// The bytes that set the terminal's colours to palette `fg` on `bg` (other
// attributes reset): what a child program handed the terminal writes in.
std::string RenderColors(int fg, int bg);

// The bytes that erase the whole window in the terminal's own colours and
// put the cursor at its top-left: the end of a run that left the request
// for a larger window on the screen, so that the shell starts on a clean
// line.
std::string RenderClearWindow();

}  // namespace common

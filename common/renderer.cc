// Sequences sent to the terminal (VT100/ECMA-48 as xterm, VTE, tmux and the
// Linux console understand them):
//
// ESC [ ? 25 l     Hide the cursor: the first bytes of every frame, so that
//                  the cursor does not flicker across the cells painted.
// ESC [ ? 25 h     Show the cursor: the last bytes of a frame whose screen
//                  shows the cursor, and of RenderRestore.
// ESC [ 0 m        Reset all attributes to the terminal's defaults: before a
//                  full repaint, the request for a larger window, and on
//                  leaving.
// ESC [ fg ; bg m  Set the colours (SGR): foreground 30-37 for palette 0-7
//                  and 90-97 for 8-15, background 40-47 and 100-107. Either
//                  half alone when only it changes. Never bold or blink, so
//                  the bright colours do not depend on the terminal's idea of
//                  bold.
// ESC [ 2 J        Erase the whole window in the default colours: before a
//                  full repaint, so that nothing outside the 80x25 area the
//                  program owns keeps stale contents.
// ESC [ r ; c H    Move the cursor to row r, column c (CUP, from 1): before a
//                  changed cell that does not follow the last one painted,
//                  and at the end of a frame to the writing position.
// ESC [ n SP q     Cursor shape (DECSCUSR): 3 a blinking underline, 1 a
//                  blinking block (the nearest a terminal has to the PC's
//                  half-height block), 0 the terminal's own default.
//
// Cells are sent as the UTF-8 form of their code page 437 glyph, so no byte
// of the screen can act on the terminal. No alternate screen is used: what
// the program leaves stays in the window after it ends.

#include "common/renderer.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/cp437.h"

namespace common {
namespace {

// Palette order (blue, green, cyan, red, ...) against ANSI order (red,
// green, yellow, blue, ...): palette 1 blue is ANSI 4, palette 4 red ANSI 1.
constexpr std::array<int, 8> kPaletteToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int ForegroundSgr(int palette) {
  const int ansi = kPaletteToAnsi[palette & 7];
  return palette < 8 ? 30 + ansi : 90 + ansi;
}

constexpr int BackgroundSgr(int palette) {
  const int ansi = kPaletteToAnsi[palette & 7];
  return palette < 8 ? 40 + ansi : 100 + ansi;
}

void AppendNumber(std::string& out, int n) {
  char digits[12];
  int len = 0;
  unsigned u = n < 0 ? 0u : static_cast<unsigned>(n);
  do {
    digits[len++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  while (len > 0) out.push_back(digits[--len]);
}

void AppendMove(std::string& out, int row, int column) {
  out.append("\x1b[");
  AppendNumber(out, row);
  out.push_back(';');
  AppendNumber(out, column);
  out.push_back('H');
}

// What the terminal is known to be doing while a frame is built. -1 means
// unknown: the next use sends the value in full.
struct TerminalState {
  int row = -1;
  int column = -1;
  int fg = -1;
  int bg = -1;
};

void AppendColors(std::string& out, TerminalState& term, const Cell& cell) {
  const bool fg_changes = term.fg != cell.fg;
  const bool bg_changes = term.bg != cell.bg;
  if (!fg_changes && !bg_changes) return;
  out.append("\x1b[");
  if (fg_changes) AppendNumber(out, ForegroundSgr(cell.fg));
  if (fg_changes && bg_changes) out.push_back(';');
  if (bg_changes) AppendNumber(out, BackgroundSgr(cell.bg));
  out.push_back('m');
  term.fg = cell.fg;
  term.bg = cell.bg;
}

void AppendCell(std::string& out, TerminalState& term, int row, int column,
                const Cell& cell) {
  if (term.row != row || term.column != column) AppendMove(out, row, column);
  AppendColors(out, term, cell);
  out.append(Cp437ToUtf8(cell.ch));
  term.row = row;
  // After column 80 a terminal holds the cursor there with a wrap pending
  // (or, on some, wraps at once): the next cell always gets an explicit move.
  term.column = column < kColumns ? column + 1 : -1;
}

void AppendCursor(std::string& out, const TerminalState& term,
                  const Screen& now) {
  // A writing position pending past column 80 shows on column 80.
  const int column = std::min(now.column(), kColumns);
  if (term.row != now.row() || term.column != column) {
    AppendMove(out, now.row(), column);
  }
  if (!now.cursor_visible()) return;
  out.append(now.cursor_shape() == CursorShape::kHalfBlock ? "\x1b[1 q"
                                                           : "\x1b[3 q");
  out.append("\x1b[?25h");
}

}  // namespace

std::string RenderFrame(const Screen& now, const Screen* shown) {
  std::string out;
  TerminalState term;
  out.append("\x1b[?25l");
  if (shown == nullptr) {
    // Most cells take one to three bytes of UTF-8 plus a few colour changes.
    out.reserve(kRows * kColumns * 3 + 512);
    out.append("\x1b[0m\x1b[2J");
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) AppendCell(out, term, r, c, now.at(r, c));
    }
  } else {
    out.reserve(256);
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) {
        const Cell& cell = now.at(r, c);
        if (cell != shown->at(r, c)) AppendCell(out, term, r, c, cell);
      }
    }
  }
  AppendCursor(out, term, now);
  return out;
}

std::string RenderTooSmall(int rows, int columns) {
  std::string size;
  AppendNumber(size, columns);
  size.push_back('x');
  AppendNumber(size, rows);
  // The short form keeps the window's size readable in a narrow window.
  std::string text = "Please enlarge the window to 80x25 (now " + size + ")";
  if (static_cast<int>(text.size()) > columns) text = "Need 80x25, now " + size;
  std::string out = "\x1b[?25l\x1b[0m\x1b[2J";
  if (rows < 1 || columns < 1) return out;
  if (static_cast<int>(text.size()) > columns) text.resize(columns);
  const int row = (rows + 1) / 2;
  const int column = (columns - static_cast<int>(text.size())) / 2 + 1;
  AppendMove(out, row, column);
  out.append(text);
  return out;
}

std::string RenderRestore() { return "\x1b[0m\x1b[0 q\x1b[?25h"; }

}  // namespace common

// Sequences sent to the terminal (VT100/ECMA-48 as xterm, VTE, tmux and the
// Linux console understand them):
//
// ESC [ ? 25 l     Hide the cursor: the first bytes of every frame, so that
//                  the cursor does not flicker across the cells painted.
// ESC [ ? 25 h     Show the cursor: the last bytes of a frame whose screen
//                  shows the cursor, and of RenderRestore.
// ESC [ 0 m        Reset all attributes to the terminal's defaults: before a
//                  full repaint, the request for a larger window, and on
//                  leaving; with the screen's colours after it (ESC [ 0 ;
//                  fg ; bg m) when the terminal is handed to a child.
// ESC [ fg ; bg m  Set the colours (SGR): foreground 30-37 for palette 0-7
//                  and 90-97 for 8-15, background 40-47 and 100-107. Either
//                  half alone when only it changes. Never bold or blink, so
//                  the bright colours do not depend on the terminal's idea of
//                  bold.
// ESC [ 2 J        Erase the whole window in the default colours: before a
//                  full repaint, so that nothing outside the 80x25 area the
//                  program owns keeps stale contents; before the request for
//                  a larger window, and when a run ends while it is shown.
// ESC [ H          Cursor to the window's top-left: after erasing the
//                  request for a larger window at the end of a run.
// ESC [ r ; c H    Move the cursor to row r, column c (CUP, from 1): before a
//                  changed cell that does not follow the last one painted,
//                  at the end of a frame to the writing position, and to
//                  row 25 at the end of a run.
// CR LF            At the end of a run, after the move to row 25: the
//                  shell's own line below the screen (a scroll when the
//                  window has no row below).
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
#include <cstring>
#include <type_traits>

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

// The UTF-8 glyphs padded to four bytes, so that a cell is one fixed copy.
struct Glyph {
  char bytes[4];
  std::size_t size;
};

const std::array<Glyph, 256>& Glyphs() {
  static const std::array<Glyph, 256> table = [] {
    std::array<Glyph, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      const std::string_view utf8 = Cp437ToUtf8(static_cast<std::uint8_t>(i));
      std::memcpy(t[i].bytes, utf8.data(), utf8.size());
      t[i].size = utf8.size();
    }
    return t;
  }();
  return table;
}

// The most a frame can take: per cell a move (ESC[25;80H, 8 bytes), both
// colours (ESC[97;107m, 9) and a glyph (3, copied as 4), plus the frame's
// opening and closing sequences.
constexpr std::size_t kMaxFrame = kRows * kColumns * (8 + 9 + 3) + 64;

// Builds a frame in a buffer on the stack that never needs to grow; the
// bytes are copied out once at the end. A full frame costs a few
// microseconds this way, against several times that with string appends.
class FrameWriter {
 public:
  void Raw(std::string_view bytes) {
    std::memcpy(p_, bytes.data(), bytes.size());
    p_ += bytes.size();
  }
  // 0 to 999: rows, columns and SGR numbers.
  void Number(int n) {
    if (n >= 100) *p_++ = static_cast<char>('0' + n / 100);
    if (n >= 10) *p_++ = static_cast<char>('0' + n / 10 % 10);
    *p_++ = static_cast<char>('0' + n % 10);
  }
  void Move(int row, int column) {
    Raw("\x1b[");
    Number(row);
    *p_++ = ';';
    Number(column);
    *p_++ = 'H';
  }
  void PutGlyph(std::uint8_t ch, const std::array<Glyph, 256>& glyphs) {
    const Glyph& g = glyphs[ch];
    std::memcpy(p_, g.bytes, 4);
    p_ += g.size;
  }
  std::string Take() const {
    return std::string(buffer_.data(), static_cast<std::size_t>(p_ - buffer_.data()));
  }

 private:
  std::array<char, kMaxFrame> buffer_;  // left uninitialised on purpose
  char* p_ = buffer_.data();
};

// What the terminal is known to be doing while a frame is built. -1 means
// unknown: the next use sends the value in full.
struct TerminalState {
  int row = -1;
  int column = -1;
  int fg = -1;
  int bg = -1;
};

void PutColors(FrameWriter& out, TerminalState& term, const Cell& cell) {
  const bool fg_changes = term.fg != cell.fg;
  const bool bg_changes = term.bg != cell.bg;
  if (!fg_changes && !bg_changes) return;
  out.Raw("\x1b[");
  if (fg_changes) out.Number(ForegroundSgr(cell.fg));
  if (fg_changes && bg_changes) out.Raw(";");
  if (bg_changes) out.Number(BackgroundSgr(cell.bg));
  out.Raw("m");
  term.fg = cell.fg;
  term.bg = cell.bg;
}

void PutCell(FrameWriter& out, TerminalState& term, int row, int column, const Cell& cell,
             const std::array<Glyph, 256>& glyphs) {
  if (term.row != row || term.column != column) out.Move(row, column);
  PutColors(out, term, cell);
  out.PutGlyph(cell.ch, glyphs);
  term.row = row;
  // After column 80 a terminal holds the cursor there with a wrap pending
  // (or, on some, wraps at once): the next cell always gets an explicit move.
  term.column = column < kColumns ? column + 1 : -1;
}

void PutCursor(FrameWriter& out, const TerminalState& term, const Screen& now, int rows) {
  // A writing position pending past column 80 shows on column 80.
  const int column = std::min(now.column(), kColumns);
  const int row = std::min(now.row(), rows);
  if (term.row != row || term.column != column) out.Move(row, column);
  if (!now.cursor_visible()) return;
  out.Raw(now.cursor_shape() == CursorShape::kHalfBlock ? "\x1b[1 q" : "\x1b[3 q");
  out.Raw("\x1b[?25h");
}

// Rows are compared whole first: cells are three bytes without padding.
static_assert(sizeof(Cell) == 3 && std::has_unique_object_representations_v<Cell>);

bool SameRow(const Screen& a, const Screen& b, int row) {
  return std::memcmp(&a.at(row, 1), &b.at(row, 1), kColumns * sizeof(Cell)) == 0;
}

}  // namespace

std::string RenderFrame(const Screen& now, const Screen* shown, int rows) {
  rows = std::clamp(rows, 1, kRows);
  const auto& glyphs = Glyphs();
  FrameWriter out;
  TerminalState term;
  out.Raw("\x1b[?25l");
  if (shown == nullptr) out.Raw("\x1b[0m\x1b[2J");
  for (int r = 1; r <= rows; ++r) {
    if (shown != nullptr && SameRow(now, *shown, r)) continue;
    const Cell* row = &now.at(r, 1);
    const Cell* old = shown != nullptr ? &shown->at(r, 1) : nullptr;
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& cell = row[c - 1];
      if (old == nullptr || cell != old[c - 1]) PutCell(out, term, r, c, cell, glyphs);
    }
  }
  PutCursor(out, term, now, rows);
  return out.Take();
}

bool WindowShowsScreen(int rows, int columns) {
  return rows >= kFewestWindowRows && columns >= kColumns;
}

SizeRequest TooSmallRequest(int rows, int columns) {
  std::string size;
  AppendNumber(size, columns);
  size.push_back('x');
  AppendNumber(size, rows);
  // The short form keeps the window's size readable in a narrow window.
  SizeRequest request;
  request.text = "Please enlarge the window to 80x25 (now " + size + ")";
  if (static_cast<int>(request.text.size()) > columns) request.text = "Need 80x25, now " + size;
  if (rows < 1 || columns < 1) {
    request.text.clear();
    return request;
  }
  if (static_cast<int>(request.text.size()) > columns) request.text.resize(columns);
  request.row = (rows + 1) / 2;
  request.column = (columns - static_cast<int>(request.text.size())) / 2 + 1;
  return request;
}

std::string RenderTooSmall(int rows, int columns) {
  const SizeRequest request = TooSmallRequest(rows, columns);
  std::string out = "\x1b[?25l\x1b[0m\x1b[2J";
  if (request.text.empty()) return out;
  AppendMove(out, request.row, request.column);
  out.append(request.text);
  return out;
}

std::string RenderRestore() { return "\x1b[0m\x1b[0 q\x1b[?25h"; }

std::string RenderLineBelow() {
  // A row beyond the window stands on its last row: one move serves every
  // window of 24 rows or more.
  std::string out = "\x1b[0m";
  AppendMove(out, kRows, 1);
  out += kLineForTheShell;
  return out;
}

std::string RenderColors(int fg, int bg) {
  std::string out = "\x1b[0;";
  AppendNumber(out, ForegroundSgr(fg));
  out.push_back(';');
  AppendNumber(out, BackgroundSgr(bg));
  out.push_back('m');
  return out;
}

std::string RenderClearWindow() { return "\x1b[0m\x1b[2J\x1b[H"; }

std::string PaintAtCursorRow(std::string_view text) {
  std::string bytes =
      "\x1b"
      "7\x1b[4G\x1b[30;42m";
  bytes += text;
  bytes +=
      "\x1b[0m\x1b"
      "8";
  return bytes;
}

}  // namespace common

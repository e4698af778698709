#pragma once
// The 80x25 colour text screen, as a model in memory. Pure: no I/O.
//
// Positions are (row, column), both from 1. Every write starts at the one
// writing position and advances it. Rows 1 to 24 scroll; row 25 never does.
// After a character in column 80 the position stays pending past the end of
// the row; only the next character first makes a line end. A line end on row
// 24 or 25 scrolls rows 1 to 24 up (the new row 24 blank in the current
// colours) and leaves the position at (24, 1).
//
// Every byte written is a code page 437 character: control bytes are shown
// as their glyphs, never acted upon, so no data can drive the terminal.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kScrollRows = 24;

// Palette numbers 0 to 15: 0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 white, 8 grey, 9 bright blue, 10 bright green,
// 11 bright cyan, 12 bright red, 13 bright magenta, 14 yellow, 15 bright white.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape { kUnderline, kHalfBlock };

class Screen {
 public:
  // A blank screen, white on black, position (1, 1), cursor hidden.
  Screen();

  // Later writes and clears use fg and bg (palette numbers, taken mod 16).
  // The border colour is accepted and has no effect on a terminal.
  void SetColors(int fg, int bg, int border);
  // All 25 rows blank in the current colours; position (1, 1).
  void Clear();
  // Row 1 to 25, column 1 to 80 (clamped into range).
  void SetPosition(int row, int column);

  // Writes each byte as one character at the writing position.
  void Write(std::string_view bytes);
  void WriteChar(std::uint8_t ch);
  // Moves to column 1 of the next row, scrolling as described above.
  void LineEnd();
  // A print item: when `text` is longer than the rest of the row and the
  // position is not at column 1, a line end comes first; then the text.
  void WriteItem(std::string_view text);
  // The rule of WriteItem for an item of `size` bytes written from
  // `column` (81 while pending past the row), for writers that compose a
  // row before it reaches the screen.
  static bool ItemStartsANewRow(int column, std::size_t size) {
    return column != 1 && static_cast<int>(size) > kColumns + 1 - column;
  }

  int row() const { return row_; }
  // The column of the next write: 1 to 80, or 81 while pending past the row.
  int column() const { return pending_ ? kColumns + 1 : column_; }
  bool pending() const { return pending_; }
  int fg() const { return fg_; }
  int bg() const { return bg_; }

  const Cell& at(int row, int column) const { return cells_[Index(row, column)]; }
  // The characters of one row as bytes (80 of them), for tests and logs.
  std::string RowText(int row) const;

  void SetCursorVisible(bool visible) { cursor_visible_ = visible; }
  void SetCursorShape(CursorShape shape) { cursor_shape_ = shape; }
  bool cursor_visible() const { return cursor_visible_; }
  CursorShape cursor_shape() const { return cursor_shape_; }

  // Counts every change of the cells or the position, so that a display can
  // tell cheaply whether anything needs painting.
  std::uint64_t version() const { return version_; }

 private:
  // Rows 1 to 24 are kept as a ring, so that scrolling moves no cells:
  // row r is stored at ring place (top_ + r - 1) mod 24. Row 25 is stored
  // after the ring and never moves.
  int Index(int row, int column) const {
    int place = kScrollRows;
    if (row != kRows) {
      place = top_ + row - 1;  // below 2 * 24
      if (place >= kScrollRows) place -= kScrollRows;
    }
    return place * kColumns + (column - 1);
  }
  Cell& cell(int row, int column) { return cells_[Index(row, column)]; }
  // Write's general way: a run that fits the row at a time.
  void WriteByRows(std::string_view bytes);
  void ScrollUp();

  std::array<Cell, kRows * kColumns> cells_;
  // Kept with the colours: 16 blank cells (48 bytes), five times over a
  // scroll's new row, and the same with the characters' bytes 0, where a
  // run's characters go.
  std::array<Cell, 16> blanks_{};
  std::array<Cell, 16> colours_;
  int top_ = 0;  // ring place of row 1
  int row_ = 1;
  int column_ = 1;
  bool pending_ = false;
  std::uint8_t fg_ = 7;
  std::uint8_t bg_ = 0;
  bool cursor_visible_ = false;
  CursorShape cursor_shape_ = CursorShape::kUnderline;
  std::uint64_t version_ = 0;
};

}  // namespace common

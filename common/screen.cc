#include "common/screen.h"

#include <algorithm>

namespace common {

Screen::Screen() { cells_.fill(Cell{}); }

void Screen::SetColors(int fg, int bg, int /*border*/) {
  fg_ = static_cast<std::uint8_t>(fg & 15);
  bg_ = static_cast<std::uint8_t>(bg & 15);
}

void Screen::Clear() {
  cells_.fill(Cell{' ', fg_, bg_});
  top_ = 0;
  row_ = 1;
  column_ = 1;
  pending_ = false;
  ++version_;
}

void Screen::SetPosition(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
  pending_ = false;
  ++version_;
}

void Screen::WriteChar(std::uint8_t ch) {
  if (pending_) LineEnd();
  cell(row_, column_) = Cell{ch, fg_, bg_};
  if (column_ == kColumns) {
    pending_ = true;
  } else {
    ++column_;
  }
  ++version_;
}

void Screen::Write(std::string_view bytes) {
  for (char c : bytes) WriteChar(static_cast<std::uint8_t>(c));
}

void Screen::LineEnd() {
  pending_ = false;
  column_ = 1;
  // Row 25 never scrolls: a line end there, as on row 24, scrolls rows 1-24.
  if (row_ >= kScrollRows) {
    ScrollUp();
    row_ = kScrollRows;
  } else {
    ++row_;
  }
  ++version_;
}

void Screen::ScrollUp() {
  // Row 1 leaves the ring and its place becomes the new, blank row 24.
  auto row = cells_.begin() + top_ * kColumns;
  std::fill(row, row + kColumns, Cell{' ', fg_, bg_});
  top_ = (top_ + 1) % kScrollRows;
}

void Screen::WriteItem(std::string_view text) {
  const int room = kColumns + 1 - column();
  if (static_cast<int>(text.size()) > room && column() != 1) LineEnd();
  Write(text);
}

std::string Screen::RowText(int row) const {
  std::string text(kColumns, ' ');
  for (int c = 1; c <= kColumns; ++c) text[c - 1] = static_cast<char>(at(row, c).ch);
  return text;
}

}  // namespace common

#include "common/screen.h"

#include <algorithm>
#include <cstring>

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
  // As WriteChar byte by byte, a run that fits the row at a time: a row's
  // cells lie together, and only the run's last byte can leave the
  // position pending.
  while (!bytes.empty()) {
    if (pending_) LineEnd();
    const std::size_t room = static_cast<std::size_t>(kColumns - column_ + 1);
    const std::size_t count = std::min(room, bytes.size());
    Cell* run = &cell(row_, column_);
    for (std::size_t i = 0; i < count; ++i) {
      run[i] = Cell{static_cast<std::uint8_t>(bytes[i]), fg_, bg_};
    }
    if (count == room) {
      column_ = kColumns;
      pending_ = true;
    } else {
      column_ += static_cast<int>(count);
    }
    version_ += count;
    bytes.remove_prefix(count);
  }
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
  // A blank run of 16 cells copied five times: a fill cell by cell of the
  // 3-byte cells costs a store each, and the echo scrolls once a record.
  static_assert(kColumns % 16 == 0);
  std::array<Cell, 16> blanks;
  blanks.fill(Cell{' ', fg_, bg_});
  Cell* row = cells_.data() + top_ * kColumns;
  for (int i = 0; i < kColumns; i += 16) std::memcpy(row + i, blanks.data(), sizeof blanks);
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

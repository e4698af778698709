#include "common/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "common/cell_run_ssse3.h"

namespace common {

Screen::Screen() {
  cells_.fill(Cell{});
  SetColors(fg_, bg_, 0);
}

void Screen::SetColors(int fg, int bg, int /*border*/) {
  fg_ = static_cast<std::uint8_t>(fg & 15);
  bg_ = static_cast<std::uint8_t>(bg & 15);
  blanks_.fill(Cell{' ', fg_, bg_});
  colours_.fill(Cell{0, fg_, bg_});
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

namespace {

// `colours`: 16 cells in the run's colours, the characters' bytes 0.
void WriteRun(Cell* cells, std::string_view bytes, std::uint8_t fg, std::uint8_t bg,
              const Cell* colours) {
  if (kHasSsse3 && bytes.size() >= 16) {
    WriteCellRunSsse3(cells, bytes, colours);
    return;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    cells[i] = Cell{static_cast<std::uint8_t>(bytes[i]), fg, bg};
  }
}

}  // namespace

void Screen::Write(std::string_view bytes) {
  // The rows of print lists: a long run that ends within the row, short of
  // its last column, kept apart from the general way.
  if (kHasSsse3 && bytes.size() >= 16 && !pending_ &&
      bytes.size() <= static_cast<std::size_t>(kColumns - column_)) {
    WriteCellRunSsse3(&cell(row_, column_), bytes, colours_.data());
    column_ += static_cast<int>(bytes.size());
    version_ += bytes.size();
    return;
  }
  WriteByRows(bytes);
}

void Screen::WriteByRows(std::string_view bytes) {
  // As WriteChar byte by byte, a run that fits the row at a time: a row's
  // cells lie together, and only the run's last byte can leave the
  // position pending.
  while (!bytes.empty()) {
    if (pending_) LineEnd();
    const std::size_t room = static_cast<std::size_t>(kColumns - column_ + 1);
    const std::size_t count = std::min(room, bytes.size());
    WriteRun(&cell(row_, column_), bytes.substr(0, count), fg_, bg_, colours_.data());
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
  // Blanks in the current colours, kept ready: the echo scrolls twice a
  // record.
  constexpr int kBlanks = static_cast<int>(sizeof blanks_ / sizeof(Cell));
  static_assert(kColumns % kBlanks == 0);
  const std::array<Cell, kBlanks> blanks = blanks_;  // held apart from the cells
  Cell* row = cells_.data() + top_ * kColumns;
  for (int i = 0; i < kColumns; i += kBlanks) std::memcpy(row + i, blanks.data(), sizeof blanks);
  if (++top_ == kScrollRows) top_ = 0;
}

void Screen::WriteItem(std::string_view text) {
  if (ItemStartsANewRow(column(), text.size())) LineEnd();
  Write(text);
}

std::string Screen::RowText(int row) const {
  std::string text(kColumns, ' ');
  for (int c = 1; c <= kColumns; ++c) text[c - 1] = static_cast<char>(at(row, c).ch);
  return text;
}

}  // namespace common

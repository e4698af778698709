#include "common/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// Cells are written as the bytes they occupy: the colours' bytes fixed,
// the characters put between them.
static_assert(sizeof(Cell) == 3 && offsetof(Cell, fg) == 1 && offsetof(Cell, bg) == 2);
static_assert(std::endian::native == std::endian::little);

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("ssse3")]] inline void WriteBlock(Cell* cells, const char* chars,
                                                const __m128i (&place)[3],
                                                const __m128i (&colour)[3]) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
  auto* at = reinterpret_cast<__m128i*>(cells);
  for (int k = 0; k < 3; ++k) {
    _mm_storeu_si128(at + k, _mm_or_si128(_mm_shuffle_epi8(block, place[k]), colour[k]));
  }
}

// A run of 16 bytes or more, 16 cells at a time (48 bytes), where the
// processor can place bytes by a table (SSSE3): each 16-byte third of a
// block takes the characters at their places and the colours around them
// from `colours`, 16 cells of them with the characters' bytes 0.
[[gnu::target("ssse3")]] void WriteBlocks(Cell* cells, std::string_view bytes,
                                          const Cell* colours) {
  // Byte j of the block: character j / 3 where j % 3 is 0 (0x80 puts a
  // zero elsewhere).
  static constexpr auto kPlaces = [] {
    std::array<std::uint8_t, 48> places{};
    for (int j = 0; j < 48; ++j) {
      places[j] = static_cast<std::uint8_t>(j % 3 == 0 ? j / 3 : 0x80);
    }
    return places;
  }();
  __m128i place[3];
  __m128i colour[3];
  for (int k = 0; k < 3; ++k) {
    place[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPlaces.data() + 16 * k));
    colour[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
        reinterpret_cast<const unsigned char*>(colours) + 16 * k));
  }
  for (std::size_t i = 0; i + 16 < bytes.size(); i += 16) {
    WriteBlock(cells + i, bytes.data() + i, place, colour);
  }
  // The last block ends with the run, over cells that hold their final
  // values already.
  const std::size_t last = bytes.size() - 16;
  WriteBlock(cells + last, bytes.data() + last, place, colour);
}

// Known once static objects are set up; a write before that, if any, takes
// the plain way.
const bool kBlocks = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

// `colours`: 16 cells in the run's colours, the characters' bytes 0.
void WriteRun(Cell* cells, std::string_view bytes, std::uint8_t fg, std::uint8_t bg,
              const Cell* colours) {
#if defined(__x86_64__) || defined(__i386__)
  if (kBlocks && bytes.size() >= 16) {
    WriteBlocks(cells, bytes, colours);
    return;
  }
#else
  (void)colours;
#endif
  std::size_t i = 0;
  // Four cells at a time as the 12 bytes they occupy.
  const std::uint64_t f = fg;
  const std::uint64_t b = bg;
  // Bytes 0-7: c0 fg bg c1 fg bg c2 fg; bytes 8-11: bg c3 fg bg.
  const std::uint64_t low_colours = f << 8 | b << 16 | f << 32 | b << 40 | f << 56;
  const std::uint32_t high_colours = static_cast<std::uint32_t>(b | f << 16 | b << 24);
  for (; i + 4 <= bytes.size(); i += 4) {
    const auto c = [&](std::size_t k) {
      return std::uint64_t{static_cast<std::uint8_t>(bytes[i + k])};
    };
    const std::uint64_t low = low_colours | c(0) | c(1) << 24 | c(2) << 48;
    const auto high = static_cast<std::uint32_t>(high_colours | c(3) << 8);
    auto* at = reinterpret_cast<unsigned char*>(cells + i);
    std::memcpy(at, &low, 8);
    std::memcpy(at + 8, &high, 4);
  }
  for (; i < bytes.size(); ++i) cells[i] = Cell{static_cast<std::uint8_t>(bytes[i]), fg, bg};
}

}  // namespace

void Screen::Write(std::string_view bytes) {
#if defined(__x86_64__) || defined(__i386__)
  // The rows of print lists: a long run that ends within the row, short of
  // its last column, kept apart from the general way.
  if (kBlocks && bytes.size() >= 16 && !pending_ &&
      bytes.size() <= static_cast<std::size_t>(kColumns - column_)) {
    WriteBlocks(&cell(row_, column_), bytes, colours_.data());
    column_ += static_cast<int>(bytes.size());
    version_ += bytes.size();
    return;
  }
#endif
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

#include "common/cell_run_ssse3.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace common {

// Cells are written as the bytes they occupy: the colours' bytes fixed,
// the characters put between them.
static_assert(sizeof(Cell) == 3 && offsetof(Cell, fg) == 1 && offsetof(Cell, bg) == 2);
static_assert(std::endian::native == std::endian::little);

#if defined(__x86_64__) || defined(__i386__)

namespace {

[[gnu::target("ssse3")]] inline void WriteBlock(Cell* cells, const char* chars,
                                                const __m128i (&place)[3],
                                                const __m128i (&colour)[3]) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
  auto* at = reinterpret_cast<__m128i*>(cells);
  for (int k = 0; k < 3; ++k) {
    _mm_storeu_si128(at + k, _mm_or_si128(_mm_shuffle_epi8(block, place[k]), colour[k]));
  }
}

}  // namespace

// A run of 16 bytes or more, 16 cells at a time (48 bytes), where the
// processor can place bytes by a table (SSSE3): each 16-byte third of a
// block takes the characters at their places and the colours around them
// from `colours`, 16 cells of them with the characters' bytes 0.
[[gnu::target("ssse3")]] void WriteCellRunSsse3(Cell* cells, std::string_view bytes,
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
    colour[k] = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(reinterpret_cast<const unsigned char*>(colours) + 16 * k));
  }
  for (std::size_t i = 0; i + 16 < bytes.size(); i += 16) {
    WriteBlock(cells + i, bytes.data() + i, place, colour);
  }
  // The last block ends with the run, over cells that hold their final
  // values already.
  const std::size_t last = bytes.size() - 16;
  WriteBlock(cells + last, bytes.data() + last, place, colour);
}

// A write before static objects are set up, if any, takes the plain way.
const bool kHasSsse3 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") != 0;
}();

#else

const bool kHasSsse3 = false;

void WriteCellRunSsse3(Cell* cells, std::string_view bytes, const Cell* colours) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    cells[i] = Cell{static_cast<std::uint8_t>(bytes[i]), colours[0].fg, colours[0].bg};
  }
}

#endif

}  // namespace common

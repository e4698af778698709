#include "quarlen/csv_scanner.h"

#include <bit>
#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarlen {

namespace {

constexpr std::uint8_t kSub = 26;
constexpr std::uint8_t kQuote = 34;
constexpr std::uint8_t kComma = 44;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kTab = 9;

// Byte at a time: the tail of a block shorter than a group, and any group
// that holds a SUB.
std::byte* ScanBytes(CsvScanState& state, const std::uint8_t* in,
                     const std::uint8_t* end, std::byte* out) {
  for (; in != end; ++in) {
    const std::uint8_t byte = *in;
    switch (byte) {
      case kSub:
        state.end_of_data = true;
        return out;
      case kQuote:
        state.in_quotes = !state.in_quotes;
        break;
      case kComma:
        *out++ = std::byte{state.in_quotes ? kComma : kTab};
        state.record_open = true;
        break;
      case kCr:
      case kLf:
        if (state.record_open) {
          *out++ = std::byte{kCr};
          *out++ = std::byte{kLf};
          ++state.records;
          state.record_open = false;
          state.in_quotes = false;
        }
        break;
      default:
        *out++ = std::byte{byte};
        state.record_open = true;
        break;
    }
  }
  return out;
}

#if defined(__SSE2__)

// The fast path works on groups of 64 bytes as bit masks, one bit per byte
// (bit i is byte i of the group), in the manner of the well-known SIMD
// parsers: classify with vector compares, decide with a few integer
// operations for the whole group, then copy the kept bytes out in runs.
constexpr std::size_t kGroup = 64;

struct GroupMasks {
  std::uint64_t quote = 0, comma = 0, line_end = 0, sub = 0;
};

std::uint64_t Mask16(__m128i bytes, __m128i value, int shift) {
  const int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, value));
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(bits)) << shift;
}

GroupMasks Classify(const __m128i (&lanes)[4]) {
  const __m128i quote = _mm_set1_epi8(static_cast<char>(kQuote));
  const __m128i comma = _mm_set1_epi8(static_cast<char>(kComma));
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i sub = _mm_set1_epi8(static_cast<char>(kSub));
  GroupMasks m;
  for (int i = 0; i < 4; ++i) {
    const int shift = 16 * i;
    m.quote |= Mask16(lanes[i], quote, shift);
    m.comma |= Mask16(lanes[i], comma, shift);
    m.line_end |= Mask16(lanes[i], cr, shift) | Mask16(lanes[i], lf, shift);
    m.sub |= Mask16(lanes[i], sub, shift);
  }
  return m;
}

// Bit i set when an odd number of the bits 0..i of `x` are set.
std::uint64_t PrefixXor(std::uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// 16 bytes of 0xFF where the 16 low bits of `bits` are set.
__m128i ByteMask(std::uint64_t bits) {
  const auto low = static_cast<long long>(0x0101010101010101ULL * (bits & 0xFF));
  const auto high =
      static_cast<long long>(0x0101010101010101ULL * ((bits >> 8) & 0xFF));
  const __m128i select = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32,
                                      16, 8, 4, 2, 1);
  const __m128i spread = _mm_and_si128(_mm_set_epi64x(high, low), select);
  return _mm_cmpeq_epi8(spread, select);
}

void Copy64(std::byte* to, const std::byte* from) {
  for (int i = 0; i < 4; ++i) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * i), v);
  }
}

// One group without a SUB. Returns the new output end.
std::byte* ScanGroup(CsvScanState& state, const GroupMasks& m,
                     const __m128i (&lanes)[4], std::byte* out) {
  const std::uint64_t quote = m.quote;
  const std::uint64_t kept = ~(quote | m.line_end);  // bytes of a record
  const std::uint64_t open_in = state.record_open ? 1 : 0;

  // A line end ends a record when the nearest byte before it that is not a
  // quote is a record byte (or, at the group's start, the record carried in
  // is open). `after` marks the non-quote bytes for which that holds: the
  // addition carries a bit through a run of quotes to the byte behind it.
  const std::uint64_t seed = (kept << 1) | open_in;
  const std::uint64_t after =
      (seed & ~quote) | ((quote + (seed & quote)) & ~quote);
  const std::uint64_t ends = m.line_end & after;

  // The in-quotes flag is the parity of the quotes seen since the record
  // began; it restarts at each record end.
  const std::uint64_t parity =
      PrefixXor(quote) ^ (state.in_quotes ? ~std::uint64_t{0} : 0);
  std::uint64_t restart = 0;
  for (std::uint64_t e = ends; e != 0; e &= e - 1) {
    const int at = std::countr_zero(e);
    const std::uint64_t from_here = ~std::uint64_t{0} << at;
    const std::uint64_t flag = 0 - ((parity >> at) & 1);
    restart = (restart & ~from_here) | (from_here & flag);
  }
  const std::uint64_t inside = parity ^ restart;
  const std::uint64_t tabs = m.comma & ~inside;

  const std::uint64_t not_quote = ~quote;
  if (not_quote != 0) {
    const int last = 63 - std::countl_zero(not_quote);
    state.record_open = ((kept >> last) & 1) != 0;
  }
  state.in_quotes = (inside >> 63) != 0;
  state.records += static_cast<std::uint64_t>(std::popcount(ends));

  // Commas outside quotes become tabs: ',' ^ '\t' == 0x25.
  alignas(16) std::byte mapped[2 * kGroup];
  const __m128i flip = _mm_set1_epi8(static_cast<char>(kComma ^ kTab));
  for (int i = 0; i < 4; ++i) {
    __m128i v = lanes[i];
    const std::uint64_t lane_tabs = (tabs >> (16 * i)) & 0xFFFF;
    if (lane_tabs != 0) {
      v = _mm_xor_si128(v, _mm_and_si128(ByteMask(lane_tabs), flip));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(mapped + 16 * i), v);
  }

  // Copy the runs between dropped bytes; a record end writes CR LF in the
  // place of its line-end byte. The CR LF is stored always and kept only
  // when the bit says so, which spares a branch that guesses badly.
  std::uint64_t breaks = ~kept;
  std::size_t start = 0;
  while (breaks != 0) {
    const auto at = static_cast<std::size_t>(std::countr_zero(breaks));
    Copy64(out, mapped + start);
    out += at - start;
    out[0] = std::byte{kCr};
    out[1] = std::byte{kLf};
    out += 2 * ((ends >> at) & 1);
    start = at + 1;
    breaks &= breaks - 1;
  }
  Copy64(out, mapped + start);
  return out + (kGroup - start);
}

std::byte* ScanGroups(CsvScanState& state, const std::uint8_t*& in,
                      const std::uint8_t* end, std::byte* out) {
  while (static_cast<std::size_t>(end - in) >= kGroup) {
    __m128i lanes[4];
    for (int i = 0; i < 4; ++i) {
      lanes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i));
    }
    const GroupMasks m = Classify(lanes);
    if (m.sub != 0) {
      // Rare: the data ends in this group.
      return ScanBytes(state, in, in + kGroup, out);
    }
    if ((m.quote | m.comma | m.line_end) == 0) {
      for (int i = 0; i < 4; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), lanes[i]);
      }
      out += kGroup;
      state.record_open = true;
    } else {
      out = ScanGroup(state, m, lanes, out);
    }
    in += kGroup;
  }
  return out;
}

#endif  // __SSE2__

}  // namespace

std::size_t ReadCsvRecord(CsvScanState& state, std::span<const std::byte> block,
                          std::span<std::byte> out) {
  assert(out.size() >= CsvOutputBound(block.size()));
  if (state.end_of_data) return 0;
  const auto* in = reinterpret_cast<const std::uint8_t*>(block.data());
  const std::uint8_t* end = in + block.size();
  std::byte* const out_begin = out.data();
  std::byte* written = out_begin;
#if defined(__SSE2__)
  written = ScanGroups(state, in, end, written);
  if (state.end_of_data) return static_cast<std::size_t>(written - out_begin);
#endif
  written = ScanBytes(state, in, end, written);
  return static_cast<std::size_t>(written - out_begin);
}

std::size_t FinishCsv(CsvScanState& state, std::span<std::byte> out) {
  assert(out.size() >= CsvOutputBound(0));
  state.end_of_data = true;
  if (!state.record_open) return 0;
  out[0] = std::byte{kCr};
  out[1] = std::byte{kLf};
  ++state.records;
  state.record_open = false;
  state.in_quotes = false;
  return 2;
}

}  // namespace quarlen

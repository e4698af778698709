#include "quarlen/csv_scanner.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define QUARLEN_X86 1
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
std::byte* ScanBytes(CsvScanState& state, const std::uint8_t* in, const std::uint8_t* end,
                     std::byte* out) {
  for (; in != end; ++in) {
    const std::uint8_t byte = *in;
    switch (byte) {
      case kSub: state.end_of_data = true; return out;
      case kQuote: state.in_quotes = !state.in_quotes; break;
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

#if defined(QUARLEN_X86)

// The fast path works on groups of 64 bytes as bit masks, one bit per byte
// (bit i is byte i of the group): classify with vector compares, decide
// for the whole group with a few integer operations, then copy the kept
// bytes out.
constexpr std::size_t kGroup = 64;

struct GroupMasks {
  std::uint64_t quote = 0, comma = 0, cr = 0, lf = 0, sub = 0;
};

// What the scan of a group decided.
struct GroupPlan {
  std::uint64_t kept = 0;  // record bytes (not a quote, not a line end)
  std::uint64_t ends = 0;  // line-end bytes that end a record
  std::uint64_t tabs = 0;  // commas outside quotes
};

// Bit i set when an odd number of the bits 0..i of `x` are set.
inline std::uint64_t PrefixXor(std::uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// Decides a group without a SUB and carries the state past it.
inline GroupPlan Plan(CsvScanState& state, const GroupMasks& m) {
  const std::uint64_t quote = m.quote;
  const std::uint64_t line_end = m.cr | m.lf;
  GroupPlan plan;
  plan.kept = ~(quote | line_end);

  // A line end ends a record when the nearest byte before it that is not a
  // quote is a record byte (or, at the group's start, the record carried in
  // is open). `after` marks the non-quote bytes for which that holds: the
  // addition carries a bit through a run of quotes to the byte behind it.
  const std::uint64_t seed = (plan.kept << 1) | (state.record_open ? 1 : 0);
  const std::uint64_t after = (seed & ~quote) | ((quote + (seed & quote)) & ~quote);
  plan.ends = line_end & after;

  // The in-quotes flag is the parity of the quotes seen since the record
  // began: from each record end on, the parity found there is taken away.
  // Most groups hold one or two record ends; those two steps go without a
  // branch (with no end left, a step changes nothing).
  const std::uint64_t parity = PrefixXor(quote) ^ (state.in_quotes ? ~std::uint64_t{0} : 0);
  std::uint64_t restart = 0;
  std::uint64_t e = plan.ends;
  auto step = [&] {
    const std::uint64_t lowest = e & (0 - e);
    const std::uint64_t from_here = ~(lowest - 1);  // 0 when no end is left
    const std::uint64_t flag = 0 - static_cast<std::uint64_t>((parity & lowest) != 0);
    restart = (restart & ~from_here) | (from_here & flag);
    e &= e - 1;
  };
  step();
  step();
  while (e != 0) step();
  const std::uint64_t inside = parity ^ restart;
  plan.tabs = m.comma & ~inside;

  const std::uint64_t not_quote = ~quote;
  if (not_quote != 0) {
    const int last = 63 - std::countl_zero(not_quote);
    state.record_open = ((plan.kept >> last) & 1) != 0;
  }
  state.in_quotes = (inside >> 63) != 0;
  state.records += static_cast<std::uint64_t>(std::popcount(plan.ends));
  return plan;
}

// The general way out: copies the runs between dropped bytes from `mapped`
// (64 converted bytes followed by 64 bytes of room) and writes CR LF in the
// place of each record end. The CR LF is stored always and kept only when
// the bit says so, which spares a branch that guesses badly.
inline std::byte* WriteRuns(const std::byte* mapped, const GroupPlan& plan, std::byte* out) {
  std::uint64_t breaks = ~plan.kept;
  std::size_t start = 0;
  while (breaks != 0) {
    const auto at = static_cast<std::size_t>(std::countr_zero(breaks));
    std::memcpy(out, mapped + start, kGroup);
    out += at - start;
    out[0] = std::byte{kCr};
    out[1] = std::byte{kLf};
    out += 2 * ((plan.ends >> at) & 1);
    start = at + 1;
    breaks &= breaks - 1;
  }
  std::memcpy(out, mapped + start, kGroup);
  return out + (kGroup - start);
}

// True when every record end of the group is a CR followed by an LF in the
// same group: the input's CR LF can then stay as it is.
inline bool EndsAreCrLf(const GroupMasks& m, const GroupPlan& plan) {
  return (plan.ends & ~m.cr) == 0 && ((plan.ends << 1) & ~m.lf) == 0 && (plan.ends >> 63) == 0;
}

// SSE2: every x86-64 processor has it.

std::uint64_t Mask16(__m128i eq, int shift) {
  const int bits = _mm_movemask_epi8(eq);
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(bits)) << shift;
}

GroupMasks ClassifySse2(const __m128i (&lanes)[4]) {
  GroupMasks m;
  for (int i = 0; i < 4; ++i) {
    const int shift = 16 * i;
    const __m128i v = lanes[i];
    m.quote |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8(kQuote)), shift);
    m.comma |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8(kComma)), shift);
    m.cr |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8(kCr)), shift);
    m.lf |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8(kLf)), shift);
    m.sub |= Mask16(_mm_cmpeq_epi8(v, _mm_set1_epi8(kSub)), shift);
  }
  return m;
}

// 16 bytes of 0xFF where the 16 low bits of `bits` are set.
__m128i ByteMaskSse2(std::uint64_t bits) {
  const auto low = static_cast<long long>(0x0101010101010101ULL * (bits & 0xFF));
  const auto high = static_cast<long long>(0x0101010101010101ULL * ((bits >> 8) & 0xFF));
  const __m128i select = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
  const __m128i spread = _mm_and_si128(_mm_set_epi64x(high, low), select);
  return _mm_cmpeq_epi8(spread, select);
}

const std::uint8_t* ScanGroupsSse2(CsvScanState& state, const std::uint8_t* in,
                                   const std::uint8_t* end, std::byte*& out) {
  alignas(16) std::byte mapped[2 * kGroup] = {};
  // Commas outside quotes become tabs: ',' ^ '\t' == 0x25.
  const __m128i flip = _mm_set1_epi8(kComma ^ kTab);
  while (static_cast<std::size_t>(end - in) >= kGroup) {
    __m128i lanes[4];
    for (int i = 0; i < 4; ++i) {
      lanes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * i));
    }
    const GroupMasks m = ClassifySse2(lanes);
    if (m.sub != 0) return in;  // the data ends in this group
    const GroupPlan plan = Plan(state, m);
    for (int i = 0; i < 4; ++i) {
      __m128i v = lanes[i];
      const std::uint64_t lane_tabs = (plan.tabs >> (16 * i)) & 0xFFFF;
      if (lane_tabs != 0) {
        v = _mm_xor_si128(v, _mm_and_si128(ByteMaskSse2(lane_tabs), flip));
      }
      _mm_store_si128(reinterpret_cast<__m128i*>(mapped + 16 * i), v);
    }
    out = WriteRuns(mapped, plan, out);
    in += kGroup;
  }
  return in;
}

// AVX2: used when the processor has it (checked once, at the first block).

// For each set of kept bytes among 8, the shuffle that packs them to the
// front (one index per byte, lowest first).
constexpr std::array<std::uint64_t, 256> MakePackTable() {
  std::array<std::uint64_t, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    std::uint64_t entry = 0;
    int to = 0;
    for (unsigned from = 0; from < 8; ++from) {
      if (mask & (1u << from)) entry |= std::uint64_t{from} << (8 * to++);
    }
    table[mask] = entry;
  }
  return table;
}
constexpr std::array<std::uint64_t, 256> kPackTable = MakePackTable();

#define QUARLEN_AVX2 __attribute__((target("avx2,popcnt")))

QUARLEN_AVX2 std::uint64_t Mask32(__m256i eq, int shift) {
  const int bits = _mm256_movemask_epi8(eq);
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(bits)) << shift;
}

QUARLEN_AVX2 GroupMasks ClassifyAvx2(__m256i lo, __m256i hi) {
  GroupMasks m;
  const __m256i quote = _mm256_set1_epi8(kQuote);
  const __m256i comma = _mm256_set1_epi8(kComma);
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i sub = _mm256_set1_epi8(kSub);
  m.quote = Mask32(_mm256_cmpeq_epi8(lo, quote), 0) | Mask32(_mm256_cmpeq_epi8(hi, quote), 32);
  m.comma = Mask32(_mm256_cmpeq_epi8(lo, comma), 0) | Mask32(_mm256_cmpeq_epi8(hi, comma), 32);
  m.cr = Mask32(_mm256_cmpeq_epi8(lo, cr), 0) | Mask32(_mm256_cmpeq_epi8(hi, cr), 32);
  m.lf = Mask32(_mm256_cmpeq_epi8(lo, lf), 0) | Mask32(_mm256_cmpeq_epi8(hi, lf), 32);
  m.sub = Mask32(_mm256_cmpeq_epi8(lo, sub), 0) | Mask32(_mm256_cmpeq_epi8(hi, sub), 32);
  return m;
}

// 32 bytes of 0xFF where the 32 low bits of `bits` are set.
QUARLEN_AVX2 __m256i ByteMaskAvx2(std::uint64_t bits) {
  const __m256i spread_bytes =
      _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(bits))),
                          _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                                           2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
  const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
  return _mm256_cmpeq_epi8(_mm256_and_si256(spread_bytes, select), select);
}

// Packs the kept bytes of `mapped` to `out`, 8 at a time.
QUARLEN_AVX2 std::byte* Pack(const std::byte* mapped, std::uint64_t keep, std::byte* out) {
  for (int i = 0; i < 8; ++i) {
    const auto mask = static_cast<unsigned>((keep >> (8 * i)) & 0xFF);
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mapped + 8 * i));
    const __m128i shuffle = _mm_cvtsi64_si128(static_cast<long long>(kPackTable[mask]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, shuffle));
    out += std::popcount(mask);
  }
  return out;
}

QUARLEN_AVX2 const std::uint8_t* ScanGroupsAvx2(CsvScanState& state, const std::uint8_t* in,
                                                const std::uint8_t* end, std::byte*& out) {
  alignas(32) std::byte mapped[2 * kGroup] = {};
  const __m256i flip = _mm256_set1_epi8(kComma ^ kTab);
  while (static_cast<std::size_t>(end - in) >= kGroup) {
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
    const GroupMasks m = ClassifyAvx2(lo, hi);
    if (m.sub != 0) return in;  // the data ends in this group
    if ((m.quote | m.comma | m.cr | m.lf) == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), lo);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), hi);
      out += kGroup;
      state.record_open = true;
      in += kGroup;
      continue;
    }
    const GroupPlan plan = Plan(state, m);
    lo = _mm256_xor_si256(lo, _mm256_and_si256(ByteMaskAvx2(plan.tabs), flip));
    hi = _mm256_xor_si256(hi, _mm256_and_si256(ByteMaskAvx2(plan.tabs >> 32), flip));
    _mm256_store_si256(reinterpret_cast<__m256i*>(mapped), lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(mapped + 32), hi);
    if (EndsAreCrLf(m, plan)) {
      // The record's CR and the LF behind it are written as they stand.
      out = Pack(mapped, plan.kept | plan.ends | (plan.ends << 1), out);
    } else {
      out = WriteRuns(mapped, plan, out);
    }
    in += kGroup;
  }
  return in;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}

#endif  // QUARLEN_X86

}  // namespace

bool CsvScanPathAvailable(CsvScanPath path) {
  switch (path) {
    case CsvScanPath::kFastest:
    case CsvScanPath::kBytes: return true;
#if defined(QUARLEN_X86)
    case CsvScanPath::kSse2: return true;
    case CsvScanPath::kAvx2: return HasAvx2();
#else
    case CsvScanPath::kSse2:
    case CsvScanPath::kAvx2: return false;
#endif
  }
  return false;
}

std::size_t ReadCsvRecordVia([[maybe_unused]] CsvScanPath path, CsvScanState& state,
                             std::span<const std::byte> block, std::span<std::byte> out) {
  assert(out.size() >= CsvOutputBound(block.size()));
  assert(CsvScanPathAvailable(path));
  if (state.end_of_data) return 0;
  const auto* in = reinterpret_cast<const std::uint8_t*>(block.data());
  const std::uint8_t* end = in + block.size();
  std::byte* const out_begin = out.data();
  std::byte* written = out_begin;
#if defined(QUARLEN_X86)
  if (path == CsvScanPath::kFastest) {
    path = HasAvx2() ? CsvScanPath::kAvx2 : CsvScanPath::kSse2;
  }
  // The groups stop in front of the one that holds a SUB, if any; the bytes
  // take it from there.
  if (path == CsvScanPath::kAvx2) {
    in = ScanGroupsAvx2(state, in, end, written);
  } else if (path == CsvScanPath::kSse2) {
    in = ScanGroupsSse2(state, in, end, written);
  }
#endif
  written = ScanBytes(state, in, end, written);
  return static_cast<std::size_t>(written - out_begin);
}

std::size_t ReadCsvRecord(CsvScanState& state, std::span<const std::byte> block,
                          std::span<std::byte> out) {
  return ReadCsvRecordVia(CsvScanPath::kFastest, state, block, out);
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

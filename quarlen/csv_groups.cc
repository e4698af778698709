#include "quarlen/csv_groups.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quarlen {

#if defined(__x86_64__)

namespace {

// A group is worked on as bit masks, one bit per byte (bit i is byte i of
// the group): classify with vector compares, decide for the whole group
// with a few integer operations, then copy the kept bytes out.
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
std::uint64_t PrefixXor(std::uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

// Decides a group without a SUB and carries the state past it.
GroupPlan Plan(CsvScanState& state, const GroupMasks& m) {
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

// Copies the runs between dropped bytes from `mapped` (64 converted bytes
// followed by 64 bytes of room) and writes CR LF in the place of each
// record end. The CR LF is stored always and kept only when the bit says
// so, which spares a branch that guesses badly.
std::byte* WriteRuns(const std::byte* mapped, const GroupPlan& plan, std::byte* out) {
  std::uint64_t breaks = ~plan.kept;
  std::size_t start = 0;
  while (breaks != 0) {
    const auto at = static_cast<std::size_t>(std::countr_zero(breaks));
    std::memcpy(out, mapped + start, kGroup);
    out += at - start;
    out[0] = std::byte{kCsvCr};
    out[1] = std::byte{kCsvLf};
    out += 2 * ((plan.ends >> at) & 1);
    start = at + 1;
    breaks &= breaks - 1;
  }
  std::memcpy(out, mapped + start, kGroup);
  return out + (kGroup - start);
}

// True when every record end of the group is a CR followed by an LF in the
// same group: the input's CR LF can then stay as it is.
bool EndsAreCrLf(const GroupMasks& m, const GroupPlan& plan) {
  return (plan.ends & ~m.cr) == 0 && ((plan.ends << 1) & ~m.lf) == 0 && (plan.ends >> 63) == 0;
}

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

QUARLEN_AVX2 std::uint64_t Mask32(__m256i eq, int shift) {
  const int bits = _mm256_movemask_epi8(eq);
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(bits)) << shift;
}

// The bits of the group's bytes that equal `byte`.
QUARLEN_AVX2 std::uint64_t BytesEqual(__m256i lo, __m256i hi, std::uint8_t byte) {
  const __m256i wanted = _mm256_set1_epi8(static_cast<char>(byte));
  return Mask32(_mm256_cmpeq_epi8(lo, wanted), 0) | Mask32(_mm256_cmpeq_epi8(hi, wanted), 32);
}

QUARLEN_AVX2 GroupMasks Classify(__m256i lo, __m256i hi) {
  GroupMasks m;
  m.quote = BytesEqual(lo, hi, kCsvQuote);
  m.comma = BytesEqual(lo, hi, kCsvComma);
  m.cr = BytesEqual(lo, hi, kCsvCr);
  m.lf = BytesEqual(lo, hi, kCsvLf);
  m.sub = BytesEqual(lo, hi, kCsvSub);
  return m;
}

// 32 bytes of 0xFF where the 32 low bits of `bits` are set.
QUARLEN_AVX2 __m256i ByteMask(std::uint64_t bits) {
  const __m256i spread_bytes =
      _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(bits))),
                          _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                                           2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
  const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
  return _mm256_cmpeq_epi8(_mm256_and_si256(spread_bytes, select), select);
}

QUARLEN_AVX2 CsvGroupsEnd ConvertGroups(CsvScanState& state, const std::uint8_t* in,
                                        const std::uint8_t* end, std::byte* out) {
  alignas(32) std::byte mapped[2 * kGroup] = {};
  // Commas outside quotes become tabs: ',' ^ '\t' == 0x25.
  const __m256i flip = _mm256_set1_epi8(kCsvComma ^ kCsvTab);
  while (static_cast<std::size_t>(end - in) >= kGroup) {
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
    const GroupMasks m = Classify(lo, hi);
    if (m.sub != 0) break;  // the data ends in this group
    if ((m.quote | m.comma | m.cr | m.lf) == 0) {
      // Nothing to convert: the group goes out as it came.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), lo);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), hi);
      out += kGroup;
      state.record_open = true;
      in += kGroup;
      continue;
    }
    const GroupPlan plan = Plan(state, m);
    lo = _mm256_xor_si256(lo, _mm256_and_si256(ByteMask(plan.tabs), flip));
    hi = _mm256_xor_si256(hi, _mm256_and_si256(ByteMask(plan.tabs >> 32), flip));
    _mm256_store_si256(reinterpret_cast<__m256i*>(mapped), lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(mapped + 32), hi);
    // The copy of the runs between dropped bytes branches on every run,
    // which guesses badly on real data; where the record ends are the
    // input's own CR LF, shuffles pack the group without a branch.
    if (EndsAreCrLf(m, plan)) {
      out = Pack(mapped, plan.kept | plan.ends | (plan.ends << 1), out);
    } else {
      out = WriteRuns(mapped, plan, out);
    }
    in += kGroup;
  }
  return {in, out};
}

}  // namespace

CsvGroupsEnd ConvertCsvGroups(CsvScanState& state, const std::uint8_t* in, const std::uint8_t* end,
                              std::byte* out) {
  static const bool has_avx2 = __builtin_cpu_supports("avx2") != 0;
  if (!has_avx2) return {in, out};
  return ConvertGroups(state, in, end, out);
}

#else  // no group instructions: the reference takes every byte

CsvGroupsEnd ConvertCsvGroups(CsvScanState&, const std::uint8_t* in, const std::uint8_t*,
                              std::byte* out) {
  return {in, out};
}

#endif

}  // namespace quarlen

// The conversion of one price into points and 32nds, and the "###.##" field.
// The conversion is checked against an exact model in integer arithmetic on
// every one of the 2^32 float bit patterns (BondPriceExhaustive; the
// environment variable BOND_EXHAUSTIVE_STRIDE=N, or the build's default of
// the same name, checks one pattern in every N plus the boundary patterns).

#include "fixer/bond_price.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fixer/number_text.h"

namespace fixer {
namespace {

TEST(BondPrice, WorkedExamples) {
  // read, converted (bit-exact), the file form written, the field shown.
  const struct {
    float read;
    float converted;
    const char* written;
    const char* field;
  } kCases[] = {
      {98.5f, 0x1.88a3d8p+6f, "98.16", " 98.16"},
      {101.25f, 0x1.9451ecp+6f, "101.08", "101.08"},
      {97.0f, 0x1.84p+6f, "97", " 97.00"},
      {99.96875f, 0x1.8d3d7p+6f, "99.31", " 99.31"},
      {98.03125f, 0x1.880a3ep+6f, "98.01", " 98.01"},
      {-1.25f, -0x1.147ae2p+0f, "-1.08", " -1.08"},
      {0.5f, 0x1.47ae14p-3f, ".16", "  0.16"},
      {-0.5f, -0x1.47ae14p-3f, "-.16", " -0.16"},
      {98.16f, 0x1.88346ep+6f, "98.0512", " 98.05"},
      {98.390625f, 0x1.888p+6f, "98.125", " 98.13"},
      {99.99f, 0x1.8d4468p+6f, "99.3168", " 99.32"},
      {1234.5f, 0x1.348a3ep+10f, "1234.16", "%1234.16"},
      {32767.99f, 0x1.fffd44p+14f, "32767.32", "%32767.32"},
      {-32768.5f, -0x1.000052p+15f, "-32768.16", "%-32768.16"},
      // Rounding fraction x 320 to single precision before dividing by 1000
      // would give 0x1.0dcaf2p-3 here.
      {0x1.a58d18p-2f, 0x1.0dcafp-3f, ".1317347", "  0.13"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.read);
    const std::optional<float> converted = ConvertBondPrice(c.read);
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c.converted), std::bit_cast<std::uint32_t>(*converted))
        << std::hexfloat << *converted;
    EXPECT_EQ(c.written, FormatNumber(*converted, NumberForm::kFile));
    EXPECT_EQ(c.field, FormatPriceField(*converted));
  }
}

TEST(BondPrice, WholePartMustFitSixteenBits) {
  // The edges: the largest float below 32768, -32768 and what truncates to
  // it, and the first values beyond.
  EXPECT_EQ(std::optional<float>(0x1.fffd48p+14f), ConvertBondPrice(0x1.fffffep+14f));
  EXPECT_EQ(std::optional<float>(-32768.0f), ConvertBondPrice(-32768.0f));
  EXPECT_EQ(std::optional<float>(-0x1.0000a4p+15f), ConvertBondPrice(-0x1.0001fep+15f));
  for (float bad : {32768.0f, -32769.0f, 40000.0f, -1.0e30f, 1.0e30f,
                    std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ConvertBondPrice(bad).has_value());
  }
}

TEST(BondPrice, PriceField) {
  const struct {
    float price;
    const char* field;
  } kCases[] = {
      {98.16f, " 98.16"},
      {101.08f, "101.08"},
      {97.0f, " 97.00"},
      {0.16f, "  0.16"},
      {0.0f, "  0.00"},
      {-0.16f, " -0.16"},
      {-1.08f, " -1.08"},
      {-12.16f, "-12.16"},
      {98.125f, " 98.13"},
      {1234.16f, "%1234.16"},
      {-123.128f, "%-123.13"},
      {-32768.16f, "%-32768.16"},
      {-0.000128f, " -0.00"},
      // A 5 in the third decimal rounds away from zero, on either side.
      {-98.125f, "-98.13"},
      {0.125f, "  0.13"},
      // The float nearest 0.015 lies below it, the one nearest 0.025 above.
      {0.015f, "  0.01"},
      {-0.015f, " -0.01"},
      {0.025f, "  0.03"},
      {-0.005f, " -0.00"},
      // Rounding carries into a fourth integer digit.
      {999.996f, "%1000.00"},
      {-99.999f, "%-100.00"},
      {32767.99f, "%32767.99"},
      {1.0e-40f, "  0.00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.price);
    EXPECT_EQ(c.field, FormatPriceField(c.price));
  }
}

// The exact model of the conversion, in integer arithmetic only, so that it
// means the same on every platform: the float's value as an integer times a
// power of two, the quotient by 25 with its remainder, and one rounding to
// the single-precision grid (subnormals included) for each stored value.

// A non-negative value significand * 2^exponent.
struct Dyadic {
  std::uint64_t significand;
  int exponent;
};

// n * 2^e, plus a part below one unit of n when `sticky`, rounded to the
// nearest float value, ties to even: 24 significant bits, and the fixed
// spacing 2^-149 of the subnormals at the bottom. A sticky n keeps at least
// one bit below the grid (the callers keep a dozen or more).
Dyadic RoundToFloatGrid(std::uint64_t n, int e, bool sticky) {
  if (n == 0) return {0, 0};
  const int top = static_cast<int>(std::bit_width(n)) - 1 + e;
  const int lsb = std::max(top - 23, -149);
  const int drop = lsb - e;
  if (drop <= 0) return {n, e};  // on the grid already
  if (drop > 64) return {0, 0};  // below half the smallest spacing
  const std::uint64_t kept = drop == 64 ? 0 : n >> drop;
  const std::uint64_t below = drop == 64 ? n : n & ((std::uint64_t{1} << drop) - 1);
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  const bool up = below > half || (below == half && (sticky || (kept & 1) != 0));
  return {kept + (up ? 1 : 0), lsb};
}

// The float of a value on the grid, built from its bits.
float ToFloat(Dyadic d, bool negative) {
  std::uint64_t s = d.significand;
  int e = d.exponent;
  if ((s >> 24) != 0) {  // a carry out of 24 bits leaves 2^24
    s >>= 1;
    ++e;
  }
  while (s != 0 && s < (1u << 23) && e > -149) {
    s <<= 1;
    --e;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(s);  // a subnormal, or 0
  if (s >= (1u << 23)) {
    bits = (static_cast<std::uint32_t>(e + 150) << 23) | (bits & 0x7FFFFF);
  }
  if (negative) bits |= 0x80000000u;
  return std::bit_cast<float>(bits);
}

std::optional<float> ModelConversion(float price) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(price);
  const bool negative = (bits >> 31) != 0;
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  // 2^16 and beyond, the infinities and NaN among them, never fit.
  if (biased >= 127 + 16) return std::nullopt;
  std::uint64_t m = bits & 0x7FFFFF;
  if (biased != 0) m |= 0x800000;
  const int shift = biased == 0 ? 149 : 150 - biased;  // price = +-m * 2^-shift
  const std::uint64_t whole = shift >= 24 ? 0 : m >> shift;
  if (whole > (negative ? 32768u : 32767u)) return std::nullopt;
  const std::uint64_t fraction = shift >= 24 ? m : m & ((std::uint64_t{1} << shift) - 1);
  // fraction * 320 / 1000 = fraction * 8 / 25, with 40 more bits than the
  // fraction has (fraction < 2^24) and the remainder as the sticky part.
  const std::uint64_t numerator = fraction << 40;
  const Dyadic scaled = RoundToFloatGrid(numerator / 25, 3 - shift - 40, numerator % 25 != 0);
  Dyadic sum = scaled;
  if (whole != 0 && scaled.significand != 0) {
    // On a grid of 2^-40, which lies far below the 24th bit of a sum of at
    // least 1; what the scaled fraction has below it is sticky.
    const int below_grid = -40 - scaled.exponent;
    std::uint64_t part = 0;
    bool sticky = false;
    if (below_grid <= 0) {
      part = scaled.significand << -below_grid;
    } else if (below_grid < 64) {
      part = scaled.significand >> below_grid;
      sticky = (scaled.significand & ((std::uint64_t{1} << below_grid) - 1)) != 0;
    } else {
      sticky = true;
    }
    sum = RoundToFloatGrid((whole << 40) + part, -40, sticky);
  } else if (whole != 0) {
    sum = Dyadic{whole, 0};
  }
  // 0 plus a scaled fraction that rounded to -0 is +0, as in any IEEE sum.
  if (sum.significand == 0) return 0.0f;
  return ToFloat(sum, negative);
}

std::uint32_t Bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// A conversion's result as bits, kRefused for nullopt: a NaN, which no
// conversion gives.
constexpr std::uint32_t kRefused = 0xFFFFFFFF;

std::uint32_t ResultBits(std::optional<float> result) {
  return result.has_value() ? Bits(*result) : kRefused;
}

std::string Describe(std::optional<float> x) {
  if (!x.has_value()) return "refused";
  char text[64];
  std::snprintf(text, sizeof text, "%a (0x%08x)", static_cast<double>(*x), Bits(*x));
  return text;
}

TEST(BondPrice, ExactModelOnKnownValues) {
  // Rounding steps that a careless model gets wrong: the subnormal grid, a
  // scaled fraction that vanishes, the sign of a zero, the range edges.
  const struct {
    const char* name;
    std::uint32_t price;
    std::optional<float> want;
  } kCases[] = {
      {"98.5", Bits(98.5f), 0x1.88a3d8p+6f},
      {"-32768.5", Bits(-32768.5f), -0x1.000052p+15f},
      {"stepwise rounding", Bits(0x1.a58d18p-2f), 0x1.0dcafp-3f},
      {"whole only", Bits(-97.0f), -97.0f},
      {"+0", 0x00000000, 0.0f},
      {"-0 gives +0", 0x80000000, 0.0f},
      {"smallest subnormal vanishes", 0x80000001, 0.0f},
      {"two steps of 2^-149 give one", 0x80000002, -0x1p-149f},
      {"smallest normal to subnormal", 0x00800000, 0x1.47ae18p-128f},
      {"largest below 32768", 0x46FFFFFF, 0x1.fffd48p+14f},
      {"32768", 0x47000000, std::nullopt},
      {"just above -32769", 0xC70000FF, -0x1.0000a4p+15f},
      {"-32769", 0xC7000100, std::nullopt},
      {"infinity", 0x7F800000, std::nullopt},
      {"NaN", 0xFFC00000, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(c.want), Describe(ModelConversion(std::bit_cast<float>(c.price))));
  }
}

TEST(BondPrice, MatchesExactModelOnRandomPrices) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<std::uint32_t> significand(0, 0x7FFFFF);
  std::uniform_int_distribution<int> exponent(127 - 60, 127 + 14);
  std::uniform_int_distribution<int> whole(0, 32767);
  std::uniform_int_distribution<int> hundredths(0, 99);
  std::uniform_int_distribution<int> thirty_seconds(0, 31);
  int mismatches = 0;
  for (int i = 0; i < 3'000'000 && mismatches < 5; ++i) {
    float x = 0.0f;
    switch (i % 4) {
      case 0:  // any float of the range
      case 1: {
        const auto e = static_cast<std::uint32_t>(exponent(random));
        x = std::bit_cast<float>((e << 23) | significand(random));
        break;
      }
      case 2:  // a price in hundredths
        x = static_cast<float>(whole(random) + hundredths(random) / 100.0);
        break;
      default:  // a price in 32nds, as a decimal fraction would
        x = static_cast<float>(whole(random) + thirty_seconds(random) / 32.0);
        break;
    }
    if (random() & 1) x = -x;
    const std::optional<float> got = ConvertBondPrice(x);
    const std::optional<float> want = ModelConversion(x);
    if (ResultBits(got) != ResultBits(want)) {
      ADD_FAILURE() << std::hexfloat << x << ": got " << Describe(got) << ", want "
                    << Describe(want);
      ++mismatches;
    }
  }
  EXPECT_EQ(0, mismatches);
}

// The conversions put beside the model: the shipped one, the same steps in
// each wider format the platform has (the results must not change), and in
// float (they must: without that the comparison would prove nothing). Quad
// arithmetic runs in software, some 40 times slower than the rest together,
// so it takes one block of patterns in `every` (BOND_EXHAUSTIVE_QUAD_STRIDE,
// 16 unless set; 1 checks it on every pattern of the sweep).
// Patterns compared in one go.
constexpr std::size_t kBatch = 1024;

struct VariantCounts {
  std::uint64_t checked = 0;
  std::uint64_t differing = 0;
  std::uint32_t first_differing = 0;  // the lowest pattern

  void Add(const VariantCounts& other) {
    checked += other.checked;
    if (other.differing != 0 && (differing == 0 || other.first_differing < first_differing)) {
      first_differing = other.first_differing;
    }
    differing += other.differing;
  }
};

// Compares Convert with the model's results `want` on the patterns at
// `first`, `first + every`, ... of a batch. One conversion at a time over
// the batch, inlined, keeps the steps of successive prices overlapping.
template <std::optional<float> (*Convert)(float)>
void CompareBatch(std::span<const std::uint32_t> patterns, const std::uint32_t* want,
                  std::size_t first, std::size_t every, VariantCounts& counts) {
  for (std::size_t i = first; i < patterns.size(); i += every) {
    ++counts.checked;
    if (ResultBits(Convert(std::bit_cast<float>(patterns[i]))) == want[i]) continue;
    if (counts.differing++ == 0 || patterns[i] < counts.first_differing) {
      counts.first_differing = patterns[i];
    }
  }
}

struct Variant {
  const char* name;
  std::optional<float> (*convert)(float);
  void (*compare)(std::span<const std::uint32_t>, const std::uint32_t*, std::size_t, std::size_t,
                  VariantCounts&);
  bool must_match;
  std::uint64_t every;
};

template <std::optional<float> (*Convert)(float)>
Variant MakeVariant(const char* name, bool must_match, std::uint64_t every) {
  return Variant{name, Convert, &CompareBatch<Convert>, must_match, every};
}

// A whole number from 1 up in the environment variable `name`, else
// `fallback`; 0 for a text that is not one.
std::uint64_t StrideSetting(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr) return fallback;
  const std::string_view view(text);
  std::uint64_t stride = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), stride);
  return error == std::errc() && end == view.data() + view.size() ? stride : 0;
}

std::vector<Variant> Variants(std::uint64_t quad_every) {
  std::vector<Variant> variants = {MakeVariant<&ConvertBondPrice>("double (shipped)", true, 1)};
  if constexpr (std::numeric_limits<long double>::digits > 53) {
    // The 64-bit significand on x86, quad where long double is quad.
    const std::uint64_t every = std::numeric_limits<long double>::digits == 64 ? 1 : quad_every;
    variants.push_back(MakeVariant<&ConvertBondPriceIn<long double>>("long double", true, every));
  }
#if defined(__SIZEOF_FLOAT128__)
  __extension__ typedef __float128 Quad;
  if constexpr (std::numeric_limits<long double>::digits != 113) {
    variants.push_back(MakeVariant<&ConvertBondPriceIn<Quad>>("__float128", true, quad_every));
  }
#endif
  variants.push_back(MakeVariant<&ConvertBondPriceIn<float>>("float", false, 1));
  return variants;
}

struct SweepCounts {
  std::uint64_t checked = 0;
  std::uint64_t accepted = 0;
  std::vector<VariantCounts> variants;
};

// Compares the variants with the model on consecutive sampled patterns, the
// first of them from block number `first_block`; each variant takes the
// blocks due for it, or all of them when `every_variant_on_all`.
void CheckBatch(std::span<const std::uint32_t> patterns, std::uint64_t first_block,
                bool every_variant_on_all, const std::vector<Variant>& variants,
                SweepCounts& counts) {
  std::uint32_t want[kBatch];
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    want[i] = ResultBits(ModelConversion(std::bit_cast<float>(patterns[i])));
    if (want[i] != kRefused) ++counts.accepted;
  }
  counts.checked += patterns.size();
  for (std::size_t v = 0; v < variants.size(); ++v) {
    const std::uint64_t every = every_variant_on_all ? 1 : variants[v].every;
    variants[v].compare(patterns, want, (every - first_block % every) % every, every,
                        counts.variants[v]);
  }
}

// The pattern taken from block number `block`: one in every `stride`, at a
// place in its block that moves from block to block, so that every bit of
// the significand takes both values; stride 1 is every pattern. The last
// block may reach past 2^32 - 1.
std::uint64_t SampledPattern(std::uint64_t block, std::uint64_t stride) {
  if (stride == 1) return block;
  std::uint64_t mixed = (block + 1) * 0x9E3779B97F4A7C15u;
  mixed ^= mixed >> 29;
  return block * stride + mixed % stride;
}

// The first and last 16 significands of every exponent and sign, and the
// patterns around the edges of the range: the sampled sweep adds them.
std::vector<std::uint32_t> BoundaryPatterns() {
  std::vector<std::uint32_t> patterns;
  for (std::uint32_t sign_exponent = 0; sign_exponent < 512; ++sign_exponent) {
    for (std::uint32_t low = 0; low < 16; ++low) {
      patterns.push_back((sign_exponent << 23) | low);
      patterns.push_back((sign_exponent << 23) | (0x7FFFFF - low));
    }
  }
  for (const std::uint32_t edge : {Bits(32768.0f), Bits(-32768.0f), Bits(-32769.0f)}) {
    for (std::uint32_t d = 0; d < 64; ++d) patterns.push_back(edge - 32 + d);
  }
  return patterns;
}

// Every block of `stride` patterns, shared out among all hardware threads.
SweepCounts Sweep(std::uint64_t stride, const std::vector<Variant>& variants) {
  const std::uint64_t blocks = ((std::uint64_t{1} << 32) + stride - 1) / stride;
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  // Handed out in chunks, many more than threads, because the accepted
  // patterns (the costly ones) lie in a few stretches.
  const std::uint64_t chunk = std::clamp<std::uint64_t>(blocks / 4096, 1, kBatch);
  std::atomic<std::uint64_t> next_block{0};
  std::vector<SweepCounts> counts(threads,
                                  SweepCounts{0, 0, std::vector<VariantCounts>(variants.size())});
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (;;) {
        const std::uint64_t first = next_block.fetch_add(chunk);
        if (first >= blocks) return;
        const std::uint64_t last = std::min(blocks, first + chunk);
        std::uint32_t patterns[kBatch];
        std::size_t n = 0;
        for (std::uint64_t block = first; block < last; ++block) {
          const std::uint64_t pattern = SampledPattern(block, stride);
          if (pattern <= 0xFFFFFFFFu) patterns[n++] = static_cast<std::uint32_t>(pattern);
        }
        CheckBatch(std::span(patterns, n), first, false, variants, counts[t]);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  SweepCounts total = counts[0];
  for (unsigned t = 1; t < threads; ++t) {
    total.checked += counts[t].checked;
    total.accepted += counts[t].accepted;
    for (std::size_t v = 0; v < variants.size(); ++v) total.variants[v].Add(counts[t].variants[v]);
  }
  return total;
}

TEST(BondPriceExhaustive, EveryFloatMatchesExactModel) {
#ifdef BOND_EXHAUSTIVE_STRIDE
  const std::uint64_t stride = StrideSetting("BOND_EXHAUSTIVE_STRIDE", BOND_EXHAUSTIVE_STRIDE);
#else
  const std::uint64_t stride = StrideSetting("BOND_EXHAUSTIVE_STRIDE", 1);
#endif
  const std::uint64_t quad_every = StrideSetting("BOND_EXHAUSTIVE_QUAD_STRIDE", 16);
  ASSERT_GE(stride, 1u) << "BOND_EXHAUSTIVE_STRIDE must be a whole number from 1 up";
  ASSERT_LE(stride, std::uint64_t{1} << 32);
  ASSERT_GE(quad_every, 1u) << "BOND_EXHAUSTIVE_QUAD_STRIDE must be a whole number from 1 up";
  const std::vector<Variant> variants = Variants(quad_every);

  const auto start = std::chrono::steady_clock::now();
  SweepCounts total = Sweep(stride, variants);
  if (stride > 1) {
    const std::vector<std::uint32_t> boundary = BoundaryPatterns();
    for (std::size_t i = 0; i < boundary.size(); i += kBatch) {
      const std::size_t n = std::min(kBatch, boundary.size() - i);
      CheckBatch(std::span(boundary).subspan(i, n), 0, true, variants, total);
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("bond price sweep: stride %llu, %llu patterns, %llu accepted, %u threads, %.1f s\n",
              static_cast<unsigned long long>(stride),
              static_cast<unsigned long long>(total.checked),
              static_cast<unsigned long long>(total.accepted),
              std::max(1u, std::thread::hardware_concurrency()), seconds);
  for (std::size_t v = 0; v < variants.size(); ++v) {
    const VariantCounts& c = total.variants[v];
    std::printf("  %-16s differs from the exact model in %llu of %llu\n", variants[v].name,
                static_cast<unsigned long long>(c.differing),
                static_cast<unsigned long long>(c.checked));
    const float example = std::bit_cast<float>(c.first_differing);
    if (variants[v].must_match) {
      EXPECT_EQ(0u, c.differing) << variants[v].name << ", first at " << Describe(example) << ": "
                                 << Describe(variants[v].convert(example)) << ", exact "
                                 << Describe(ModelConversion(example));
    } else {
      EXPECT_GT(c.differing, 0u) << variants[v].name << " is not told apart";
    }
  }
  if (stride == 1) {
    EXPECT_EQ(std::uint64_t{1} << 32, total.checked);
    // Every float from -32768.99609375 up to the one below 32768.
    EXPECT_EQ(2'382'364'928u, total.accepted);
  }
}

}  // namespace
}  // namespace fixer

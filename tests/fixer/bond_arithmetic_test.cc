// The conversion of one price into points and 32nds, and the "###.##" field.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "fixer/bond_price.h"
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
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c.converted),
              std::bit_cast<std::uint32_t>(*converted))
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
      {98.16f, " 98.16"},    {101.08f, "101.08"},   {97.0f, " 97.00"},
      {0.16f, "  0.16"},     {0.0f, "  0.00"},      {-0.16f, " -0.16"},
      {-1.08f, " -1.08"},    {-12.16f, "-12.16"},   {98.125f, " 98.13"},
      {1234.16f, "%1234.16"}, {-123.128f, "%-123.13"},
      {-32768.16f, "%-32768.16"}, {-0.000128f, " -0.00"},
      // A 5 in the third decimal rounds away from zero, on either side.
      {-98.125f, "-98.13"},  {0.125f, "  0.13"},
      // The float nearest 0.015 lies below it, the one nearest 0.025 above.
      {0.015f, "  0.01"},    {-0.015f, " -0.01"},   {0.025f, "  0.03"},
      {-0.005f, " -0.00"},
      // Rounding carries into a fourth integer digit.
      {999.996f, "%1000.00"}, {-99.999f, "%-100.00"},
      {32767.99f, "%32767.99"}, {1.0e-40f, "  0.00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.price);
    EXPECT_EQ(c.field, FormatPriceField(c.price));
  }
}

// An independent exact model of the conversion: the float's value as an
// integer significand and a power of two, the quotient by 25 carried in 128
// bits, and rounding to 64 and then 24 significant bits, ties to even.
__extension__ typedef unsigned __int128 U128;

struct Dyadic {
  U128 significand;  // value = significand * 2^-shift
  int shift;
};

int BitLength(U128 v) {
  int n = 0;
  while (v != 0) {
    v >>= 1;
    ++n;
  }
  return n;
}

// Rounds significand to `bits` significant bits, ties to even; `rest_nonzero`
// says whether anything below the significand was already dropped (it only
// breaks ties, which are upward then).
Dyadic RoundToBits(Dyadic d, int bits, bool rest_nonzero = false) {
  const int drop = BitLength(d.significand) - bits;
  if (drop <= 0) return d;
  const U128 one = 1;
  const U128 kept = d.significand >> drop;
  const U128 below = d.significand & ((one << drop) - 1);
  const U128 half = one << (drop - 1);
  U128 rounded = kept;
  if (below > half || (below == half && (rest_nonzero || (kept & 1) != 0))) {
    ++rounded;
  }
  return Dyadic{rounded, d.shift - drop};
}

float ModelConversion(float x) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  const bool negative = (bits >> 31) != 0;
  // Only normal inputs are drawn.
  const std::uint64_t m = (bits & 0x7FFFFF) | 0x800000;
  const int shift = 150 - static_cast<int>((bits >> 23) & 0xFF);  // x = m * 2^-shift
  std::uint64_t whole = 0;
  std::uint64_t fraction = 0;  // fraction * 2^-shift
  if (shift <= 0) {
    whole = m << -shift;
  } else if (shift < 64) {
    whole = m >> shift;
    fraction = m & ((std::uint64_t{1} << shift) - 1);
  } else {
    fraction = m;
  }
  Dyadic scaled{0, 0};
  if (fraction != 0) {
    // fraction * 320 / 1000 = fraction * 8 / 25: find 66 or more quotient
    // bits, then round to 64 with the remainder as the sticky part.
    const U128 numerator = static_cast<U128>(fraction) << 70;
    const U128 quotient = numerator / 25;
    const bool remainder = numerator % 25 != 0;
    Dyadic exact{quotient, shift + 70 - 3};
    Dyadic wide = RoundToBits(exact, 64, remainder);
    scaled = RoundToBits(wide, 24);
  }
  // whole + scaled, exact in 128 bits (scaled's shift stays below 100 when
  // whole is not 0), then rounded to 24 bits.
  Dyadic sum = scaled;
  if (whole != 0) {
    int common_shift = std::max(scaled.shift, 0);
    sum.significand = (static_cast<U128>(whole) << common_shift) +
                      (scaled.significand << (common_shift - scaled.shift));
    sum.shift = common_shift;
  }
  const Dyadic result = RoundToBits(sum, 24);
  const float magnitude =
      std::ldexp(static_cast<float>(static_cast<std::uint64_t>(result.significand)),
                 -result.shift);
  return negative ? -magnitude : magnitude;
}

TEST(BondPrice, ModelAgreesOnWorkedExamples) {
  EXPECT_EQ(0x1.88a3d8p+6f, ModelConversion(98.5f));
  EXPECT_EQ(-0x1.000052p+15f, ModelConversion(-32768.5f));
  EXPECT_EQ(0x1.0dcafp-3f, ModelConversion(0x1.a58d18p-2f));
  EXPECT_EQ(97.0f, ModelConversion(97.0f));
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
    if (x == 0.0f) continue;
    const std::optional<float> got = ConvertBondPrice(x);
    if (!got.has_value()) {
      ADD_FAILURE() << std::hexfloat << x << " refused";
      ++mismatches;
      continue;
    }
    const float want = ModelConversion(x);
    if (std::bit_cast<std::uint32_t>(*got) != std::bit_cast<std::uint32_t>(want)) {
      ADD_FAILURE() << std::hexfloat << x << ": got " << *got << ", want " << want;
      ++mismatches;
    }
  }
  EXPECT_EQ(0, mismatches);
}

}  // namespace
}  // namespace fixer

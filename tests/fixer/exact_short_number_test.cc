// The fast path of the number writer for values that need no rounding,
// against the rounding steps (the general routine): where it takes a value,
// the text must be the rounding steps' text, and it must leave to them every
// value whose short form it cannot be sure of.

#include "fixer/exact_short_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "fixer/number_text.h"

namespace fixer {
namespace {

struct Magnitude {
  std::uint32_t m;
  int e;
};

// The positive float's significand and exponent, as WriteNumber splits it.
Magnitude Split(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint32_t m = bits & 0x7FFFFF;
  if (biased == 0) return {m, -149};
  return {m | (std::uint32_t{1} << 23), biased - 150};
}

// The fast path's text, or "" when it leaves the value to the rounding steps.
std::string Exact(Magnitude v) {
  char text[kMagnitudeRoom];
  const char* end = WriteExactShort(text, v.m, v.e);
  return end == nullptr ? std::string() : std::string(static_cast<const char*>(text), end);
}

std::string Rounded(Magnitude v) {
  char text[kMagnitudeRoom];
  const char* end = WriteRoundedMagnitude(text, v.m, v.e);
  return std::string(static_cast<const char*>(text), end);
}

TEST(WriteExactShortTest, TakesTheShortExactValuesAndLeavesTheRest) {
  const struct {
    float value;
    const char* want;  // "" where the rounding steps must write it
  } kCases[] = {
      {1.0f, "1"},
      {930301.0f, "930301"},
      {9999999.0f, "9999999"},
      {10000000.0f, ""},  // 8 digits: the rounding steps' exponent form
      {123456789.0f, ""},
      {0.5f, ".5"},
      {101.125f, "101.125"},
      {0x1p-7f, ".0078125"},  // 1/128, the finest fraction taken
      {0x1p-8f, ""},
      {12345.5f, "12345.5"},
      {123456.5f, "123456.5"},
      {1234567.5f, ""},  // 8 significant digits
      {0.1f, ""},        // not a binary fraction
      {0x1p-149f, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Exact(Split(c.value)), c.want);
  }
}

TEST(WriteExactShortTest, AgreesWithTheRoundingStepsOnQuoteLikeAndRandomValues) {
  std::mt19937 rng(930302);
  std::uniform_int_distribution<int> whole(0, 20'000'000);
  std::uniform_int_distribution<std::uint32_t> bits(1, 0x7F7FFFFF);
  int taken = 0;
  for (int i = 0; i < 200'000; ++i) {
    const int n = whole(rng) + 1;
    // Volumes and dates, prices in eighths, fractions in 128ths: all of
    // them short and exact; then any positive float.
    for (const float value :
         {static_cast<float>(n % 10'000'000 + 1), static_cast<float>(n % 10'000) / 8.0f + 1.0f,
          static_cast<float>(n % 128 + 1) / 128.0f, std::bit_cast<float>(bits(rng))}) {
      const Magnitude v = Split(value);
      const std::string exact = Exact(v);
      if (exact.empty()) continue;
      ++taken;
      ASSERT_EQ(exact, Rounded(v)) << std::hexfloat << value;
    }
  }
  EXPECT_GT(taken, 3 * 200'000 - 1) << "the quote-like values take the fast path";
}

}  // namespace
}  // namespace fixer

// The fast path of ParseNumber for plain decimals against the general
// number syntax it stands in for.

#include "fixer/plain_decimal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "fixer/number_text.h"

namespace fixer {
namespace {

TEST(PlainDecimalTest, TakesPlainFieldsOnly) {
  const struct {
    std::string_view field;
    bool taken;
  } kCases[] = {
      {"101.5", true},
      {"-.5", true},
      {"5.", true},
      {"-0", true},
      {"0.00000000000000001", true},    // 18 digits
      {"0.000000000000000001", false},  // 19: the syntax counts digits its own way
      {"9007199254740993", false},      // above 2^53: not an exact double
      {"9007199254740992", true},
      {"", false},
      {"-", false},
      {".", false},
      {"1.2.3", false},
      {"1E5", false},
      {" 5", false},
      {"5 ", false},
      {"+5", false},
      {"5%", false},
      {"&H10", false},
      {"1\t2", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.field));
    const std::optional<float> plain = ParsePlainDecimal(c.field);
    ASSERT_EQ(c.taken, plain.has_value());
    if (plain) {
      const NumberParse general = ParseGeneralNumber(c.field);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(general.value), std::bit_cast<std::uint32_t>(*plain));
    }
  }
}

// Fields of digits, points and signs, near the limits of the path: every
// one it takes has the general syntax's value, and ParseNumber agrees with
// the general syntax on all of them.
TEST(PlainDecimalTest, AgreesWithTheGeneralSyntaxOnRandomFields) {
  std::mt19937_64 random(20261225);
  static const char kBytes[] = "0123456789..-9990";
  int taken = 0;
  for (int n = 0; n < 400000; ++n) {
    std::string field;
    const std::size_t size = random() % 21;
    for (std::size_t i = 0; i < size; ++i) field += kBytes[random() % (sizeof kBytes - 1)];
    if (random() % 3 == 0) field.insert(0, "-");
    const NumberParse general = ParseGeneralNumber(field);
    const NumberParse parsed = ParseNumber(field);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(general.value),
              std::bit_cast<std::uint32_t>(parsed.value))
        << field;
    ASSERT_EQ(general.end, parsed.end) << field;
    ASSERT_EQ(general.error, parsed.error) << field;
    if (const std::optional<float> plain = ParsePlainDecimal(field)) {
      ++taken;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(general.value), std::bit_cast<std::uint32_t>(*plain))
          << field;
    }
  }
  // The comparison must not pass by taking nothing.
  EXPECT_GT(taken, 50000);
}

}  // namespace
}  // namespace fixer

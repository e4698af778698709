// The fast path of the number syntax for plain decimals, against the
// general routine: the same single, bit for bit, where it takes a field,
// and every other field left to the general routine.

#include "fixer/plain_decimal_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>

#include "fixer/number_text.h"
#include "tests/support/every_field.h"

namespace fixer {
namespace {

TEST(ParsePlainDecimalTest, TakesPlainDecimalsOnly) {
  const struct {
    const char* field;
    bool taken;
  } kCases[] = {
      {"19930104", true},
      {"123456749", true},
      {"-.5", true},
      {"5.", true},
      {"-0", true},
      {"999999999999999", true},    // 15 digits
      {"9999999999999999", false},  // 16: the general routine
      {"1.2.3", false},
      {"1E5", false},
      {"-", false},
      {".", false},
      {"", false},
      {"+5", false},
      {" 5", false},
      {"5%", false},
      {"&H10", false},
      {"1-2", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(ParsePlainDecimal(c.field).has_value(), c.taken);
  }
  EXPECT_EQ(std::bit_cast<std::uint32_t>(*ParsePlainDecimal("-0")), 0u) << "negative zero is zero";
  EXPECT_EQ(*ParsePlainDecimal("123456749"), 0x1.d6f33cp+26f) << "123456752, the nearest single";
}

void ExpectSameAsGeneral(const std::string& field, int& taken) {
  const auto fast = ParsePlainDecimal(field);
  if (!fast) return;
  ++taken;
  const NumberParse general = ParseNumberInGeneral(field);
  ASSERT_FALSE(general.error) << field;
  ASSERT_EQ(general.end, field.size()) << field;
  ASSERT_EQ(std::bit_cast<std::uint32_t>(*fast), std::bit_cast<std::uint32_t>(general.value))
      << field;
}

// Every field of up to 7 of the bytes that matter, and random long ones,
// near the 15 digits and around the ties of the single's rounding.
TEST(ParsePlainDecimalTest, AgreesWithTheGeneralRoutine) {
  int taken = 0;
  testing_support::ForEveryField(
      "0159.-", 7, [&](const std::string& field) { ExpectSameAsGeneral(field, taken); });
  std::mt19937 random(930305);
  for (int n = 0; n < 300'000; ++n) {
    std::string field;
    for (std::size_t size = 1 + random() % 16; size > 0; --size)
      field += "0123456789"[random() % 10];
    if (random() % 2 == 0) field.insert(random() % (field.size() + 1), ".");
    if (random() % 4 == 0) field.insert(0, "-");
    ExpectSameAsGeneral(field, taken);
  }
  // Whole numbers between two singles above 2^24: the halves and their
  // neighbours.
  for (std::uint32_t whole = (1u << 24) - 3; whole < (1u << 24) + 300; ++whole) {
    ExpectSameAsGeneral(std::to_string(whole), taken);
    ExpectSameAsGeneral(std::to_string(whole * 37 + 1) + "." + std::to_string(whole % 7), taken);
  }
  EXPECT_GT(taken, 250'000);
}

}  // namespace
}  // namespace fixer

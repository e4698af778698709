#include "fixer/scientific_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>

namespace fixer {
namespace {

// Ties, the ends of the range and a text whose nearest double is famous for
// being missed by a multiply-by-powers reader.
const struct {
  const char* text;
  double want;
} kCases[] = {
    {"9007199254740993e0", 0x1.0000000000000p+53},  // tie, to even
    {"9007199254740995e0", 0x1.0000000000002p+53},  // tie, to even
    {"5e-324", 0x0.0000000000001p-1022},
    {"17976931348623157e292", 0x1.fffffffffffffp+1023},
    {"1e23", 0x1.52d02c7e14af6p+76},
    {"123456789012345678e-40", 0x1.dd99ae89eb84bp-77},
    {"2e-1", 0x1.999999999999ap-3},
};

TEST(ScientificTextTest, BothReadersGiveTheNearestDouble) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.want, ReadScientific(c.text));
    EXPECT_EQ(c.want, ReadScientificInCLocale(c.text));
  }
}

#if defined(__cpp_lib_to_chars)
// Where the library has both, the fallback agrees with from_chars on the
// texts the number syntax builds: up to 18 digits and exponents that keep
// the value inside the double range.
TEST(ScientificTextTest, CLocaleReaderAgreesWithFromChars) {
  std::mt19937_64 random(12);
  std::uniform_int_distribution<int> exponent(-340, 290);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t significand = random() % 1'000'000'000'000'000'000u + 1;
    const std::string text = std::to_string(significand) + "e" + std::to_string(exponent(random));
    double want = 0;
    std::from_chars(text.data(), text.data() + text.size(), want, std::chars_format::scientific);
    ASSERT_EQ(want, ReadScientificInCLocale(text)) << text;
  }
}
#endif

}  // namespace
}  // namespace fixer

// Properties of the number text over millions of values, each checked
// against a slow, plainly exact model written here: the float's exact
// decimal expansion from a base-10^9 big integer, and the two roundings
// done on digit strings.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fixer/number_text.h"

namespace fixer {
namespace {

// A non-negative integer in base 10^9, least significant limb first.
class BigDecimal {
 public:
  explicit BigDecimal(std::uint32_t value) {
    limbs_.push_back(value % kBase);
    if (value >= kBase) limbs_.push_back(value / kBase);
  }
  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }
  void MultiplyByPower(std::uint32_t base, int power) {
    for (int i = 0; i < power; ++i) Multiply(base);
  }
  std::string ToString() const {
    std::string text = std::to_string(limbs_.back());
    for (auto it = limbs_.rbegin() + 1; it != limbs_.rend(); ++it) {
      const std::string part = std::to_string(*it);
      text += std::string(9 - part.size(), '0') + part;
    }
    return text;
  }

 private:
  static constexpr std::uint32_t kBase = 1'000'000'000;
  std::vector<std::uint32_t> limbs_;
};

// value = 0.digits x 10^point, digits without leading zeros.
struct DigitString {
  std::string digits;
  int point;
};

DigitString ExactDigits(float magnitude) {
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const int biased = static_cast<int>(bits >> 23);
  std::uint32_t m = bits & 0x7FFFFF;
  int e = -149;
  if (biased != 0) {
    m |= 1u << 23;
    e = biased - 150;
  }
  BigDecimal n(m);
  if (e >= 0) {
    n.MultiplyByPower(2, e);
    const std::string s = n.ToString();
    return {s, static_cast<int>(s.size())};
  }
  // m / 2^k = m * 5^k / 10^k
  n.MultiplyByPower(5, -e);
  const std::string s = n.ToString();
  return {s, static_cast<int>(s.size()) + e};
}

// Half up to `count` digits, on the string.
DigitString RoundHalfUp(DigitString d, std::size_t count) {
  if (d.digits.size() <= count) {
    d.digits.resize(count, '0');
    return d;
  }
  const bool up = d.digits[count] >= '5';
  d.digits.resize(count);
  if (!up) return d;
  std::size_t i = count;
  while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
  if (i == 0) {
    d.digits[0] = '1';
    ++d.point;
    return d;
  }
  ++d.digits[i - 1];
  return d;
}

std::string ModelText(float value) {
  if (value == 0.0f) return "0";
  DigitString d = RoundHalfUp(RoundHalfUp(ExactDigits(std::fabs(value)), 16), 7);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  const int n = static_cast<int>(d.digits.size());
  const int p = d.point;
  std::string text = value < 0 ? "-" : "";
  if (p <= 7 && p - n >= -7) {
    if (p >= n) {
      text.append(d.digits).append(p - n, '0');
    } else if (p >= 1) {
      text.append(d.digits, 0, p).append(1, '.').append(d.digits, p);
    } else {
      text.append(1, '.').append(-p, '0').append(d.digits);
    }
    return text;
  }
  text.append(1, d.digits[0]);
  if (n > 1) text.append(1, '.').append(d.digits, 1);
  const int exponent = p - 1;
  text.append(exponent < 0 ? "E-" : "E+");
  if (std::abs(exponent) < 10) text.append(1, '0');
  text.append(std::to_string(std::abs(exponent)));
  return text;
}

float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Every exponent at its edges, the neighbours of the powers of ten and of
// the halfway points between them, and small whole and half values.
std::vector<float> BoundaryValues() {
  std::vector<float> values;
  for (std::uint32_t biased = 0; biased < 255; ++biased) {
    for (std::uint32_t m : {0u, 1u, 2u, 3u, 0x400000u, 0x7FFFFDu, 0x7FFFFEu, 0x7FFFFFu}) {
      values.push_back(FromBits(biased << 23 | m));
    }
  }
  for (int k = -45; k <= 38; ++k) {
    for (const char* form : {"1e%d", "5e%d", "9.9999995e%d", "9.999999e%d", "1.0000005e%d",
                             "1.2345675e%d", "4.9999995e%d"}) {
      char text[32];
      std::snprintf(text, sizeof text, form, k);
      float v = std::strtof(text, nullptr);
      if (!std::isfinite(v)) continue;
      for (int step = 0; step < 4; ++step) v = std::nextafter(v, 0.0f);
      for (int step = 0; step < 9; ++step, v = std::nextafter(v, FLT_MAX)) values.push_back(v);
    }
  }
  for (int i = 0; i <= 20000; ++i) {
    values.push_back(static_cast<float>(i) / 2);
    values.push_back(9999000.0f + static_cast<float>(i) / 2);
  }
  return values;
}

std::uint32_t RandomFiniteBits(std::mt19937& rng) {
  for (;;) {
    const std::uint32_t bits = static_cast<std::uint32_t>(rng());
    if (((bits >> 23) & 0xFF) != 0xFF) return bits;
  }
}

void ExpectMatchesModel(float value) {
  const std::string want = ModelText(value);
  ASSERT_EQ(want, FormatNumber(value, NumberForm::kFile))
      << std::hexfloat << value << " bits " << std::hex << std::bit_cast<std::uint32_t>(value);
  std::string screen = value < 0 ? "" : " ";
  screen.append(want).append(1, ' ');
  ASSERT_EQ(screen, FormatNumber(value, NumberForm::kScreen)) << std::hexfloat << value;
}

TEST(FormatNumberPropertyTest, MatchesExactModelOnBoundaries) {
  for (const float v : BoundaryValues()) {
    ExpectMatchesModel(v);
    ExpectMatchesModel(-v);
  }
}

TEST(FormatNumberPropertyTest, MatchesExactModelOnRandomValues) {
  std::mt19937 rng(20240301);
  for (int i = 0; i < 2'000'000; ++i) ExpectMatchesModel(FromBits(RandomFiniteBits(rng)));
}

TEST(FormatNumberPropertyTest, MatchesExactModelOnQuoteLikeValues) {
  // Prices in 1/64ths and 1/100ths, dates, volumes.
  std::mt19937 rng(930301);
  std::uniform_int_distribution<int> whole(0, 20'000'000);
  for (int i = 0; i < 300'000; ++i) {
    const int n = whole(rng);
    ExpectMatchesModel(static_cast<float>(n));
    ExpectMatchesModel(static_cast<float>(n % 100'000) / 64.0f);
    ExpectMatchesModel(static_cast<float>(n % 1'000'000) / 100.0f);
  }
}

// Half a unit in the 7th digit of |value| (two roundings: plus 1E-16 of it).
long double HalfSeventhDigit(float value) {
  const int point = ExactDigits(std::fabs(value)).point;
  return 0.5L * std::pow(10.0L, point - 7) * (1 + 1e-9L);
}

void ExpectRoundTrip(float x) {
  const std::string text = FormatNumber(x, NumberForm::kFile);
  const NumberParse back = ParseNumber(text);
  ASSERT_FALSE(back.error) << text;
  ASSERT_EQ(text.size(), back.end) << text;
  // The nearest double, then the nearest single: never another neighbour.
  const auto want = static_cast<float>(std::strtod(text.c_str(), nullptr));
  ASSERT_EQ(std::bit_cast<std::uint32_t>(want), std::bit_cast<std::uint32_t>(back.value))
      << text;
  // A fixed point: the value read back comes back again. (Not its text: 1E+28
  // reads as a single just below it, which is written 9.999999E+27.)
  const float again = ParseNumber(FormatNumber(back.value, NumberForm::kFile)).value;
  ASSERT_EQ(std::bit_cast<std::uint32_t>(back.value), std::bit_cast<std::uint32_t>(again))
      << text << " from " << std::hexfloat << x;
  if (x == 0.0f) return;
  const long double error = std::fabs(static_cast<long double>(back.value) - x);
  // The wider of the two gaps next to the value read back (they differ at a
  // power of two).
  const long double y = back.value;
  const long double ulp = std::max(std::fabs(std::nextafter(back.value, 0.0f) - y),
                                   std::fabs(std::nextafter(back.value, 2 * back.value) - y));
  ASSERT_LE(error, HalfSeventhDigit(x) + ulp / 2) << text << " from " << std::hexfloat << x;
}

TEST(NumberRoundTripPropertyTest, FormatThenParseGivesSevenDigits) {
  for (const float v : BoundaryValues()) {
    ExpectRoundTrip(v);
    ExpectRoundTrip(-v);
  }
  std::mt19937 rng(101);
  for (int i = 0; i < 500'000; ++i) ExpectRoundTrip(FromBits(RandomFiniteBits(rng)));
}

TEST(NumberRoundTripPropertyTest, SevenDigitValuesComeBackUnchanged) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::uint32_t> digits(1'000'000, 9'999'999);
  std::uniform_int_distribution<int> exponent(-44, 38);
  for (int i = 0; i < 300'000; ++i) {
    const std::string text = std::to_string(digits(rng)) + "E" + std::to_string(exponent(rng) - 6);
    const float x = static_cast<float>(std::strtod(text.c_str(), nullptr));
    if (!std::isfinite(x) || x < FLT_MIN) continue;  // 7 digits need a normal value
    const std::string written = FormatNumber(x, NumberForm::kFile);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(x),
              std::bit_cast<std::uint32_t>(ParseNumber(written).value))
        << text << " written " << written;
  }
}

// The model reading: the first 18 significant digits, the rest only moving
// the point, then the nearest double and the nearest single.
float ModelParse(const std::string& mantissa, int exponent, bool* overflow) {
  std::string digits;
  int point_shift = 0;
  bool seen_point = false;
  for (const char c : mantissa) {
    if (c == '.') {
      seen_point = true;
      continue;
    }
    if (digits.empty() && c == '0') {
      if (seen_point) --point_shift;
      continue;
    }
    if (digits.size() < 18) {
      digits += c;
      if (seen_point) --point_shift;
    } else if (!seen_point) {
      ++point_shift;
    }
  }
  *overflow = false;
  if (digits.empty()) return 0.0f;
  const std::string text = digits + "e" + std::to_string(exponent + point_shift);
  const double d = std::strtod(text.c_str(), nullptr);
  const auto f = static_cast<float>(d);
  *overflow = std::isinf(f);
  return f;
}

TEST(ParseNumberPropertyTest, MatchesModelOnRandomDecimals) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> length(1, 30);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> exponent(-70, 50);
  for (int i = 0; i < 1'000'000; ++i) {
    std::string mantissa;
    const int n = length(rng);
    const int point = std::uniform_int_distribution<int>(0, n)(rng);
    // Runs of zeros and nines make halfway and carry cases common.
    const int style = i % 3;
    for (int k = 0; k < n; ++k) {
      if (k == point) mantissa += '.';
      const int dv = style == 0 ? digit(rng) : (digit(rng) < 7 ? (style == 1 ? 0 : 9) : digit(rng));
      mantissa += static_cast<char>('0' + dv);
    }
    const int e = exponent(rng);
    const std::string field = mantissa + "E" + std::to_string(e);
    bool overflow = false;
    const float want = ModelParse(mantissa, e, &overflow);
    const NumberParse got = ParseNumber(field);
    ASSERT_EQ(field.size(), got.end) << field;
    if (overflow) {
      ASSERT_EQ(ErrorCode::kOverflow, got.error) << field;
      continue;
    }
    ASSERT_FALSE(got.error) << field;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(want), std::bit_cast<std::uint32_t>(got.value))
        << field;
  }
}

}  // namespace
}  // namespace fixer

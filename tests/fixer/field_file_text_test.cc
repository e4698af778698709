// The text in file form of a plain field found without the number syntax,
// against the general routine: FormatNumber of the value ParseNumber reads.

#include "fixer/field_file_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "fixer/number_text.h"
#include "tests/support/every_field.h"

namespace fixer {
namespace {

TEST(FieldFileTextTest, DropsTheZerosTooManyOrWritesTheWholeNumber) {
  const struct {
    const char* field;
    const char* want;
  } kCases[] = {
      {"0.25", ".25"},
      {"000.5", ".5"},
      {"100.50", "100.5"},
      {"5.", "5"},
      {"007", "7"},
      {"00", "0"},
      {"0.0", "0"},
      {"-0", "0"},
      {"-.5", "-.5"},
      {"101.625", "101.625"},
      {"0.05", ".05"},
      {"0.0125", ".0125"},
      {"0.005", ".005"},
      {"0.0012345", ".0012345"},
      {"19930104", "1.99301E+07"},
      {"123456789", "1.234568E+08"},
      {"-0012345678.00", "-1.234568E+07"},
      {"99999999", "1E+08"},
      {"999999999999999", "1E+15"},
      {"99999999999999", "1E+14"},
      {"123456789012", "1.234568E+11"},
      {"8589972992", ""},            // 10 digits: the single may be 7 digits off
      {"1234567890123", ""},         // 13 digits: the same
      {"16777217", "1.677722E+07"},  // between two singles: to the even one
      {"0.0009", ""},                // below .001
      {"0.00123456", ""},            // 8 places after the point
      {"-0.5", ""},                  // "-.5" is not within the field
      {"-007", ""},
      {"012345678.5", ""},       // more than 7 digits with a fraction
      {"0.12345678", ""},        // 8 digits after the point
      {"1234567890123456", ""},  // 16 digits: the double step rounds
      {"1E5", ""},
      {"1-2", ""},
      {"1.2.3", ""},
      {".", ""},
      {"-", ""},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.field);
    char room[kFieldTextRoom];
    EXPECT_EQ(FieldFileText(c.field, room), c.want);
  }
}

// A text given is FormatNumber's for the value the number syntax reads, and
// lies within the field or, for a long whole number, at the room.
class AgainstTheGeneralRoutine {
 public:
  void Check(const std::string& field) {
    char room[kFieldTextRoom];
    const std::string_view text = FieldFileText(field, room);
    if (text.empty()) return;
    ++given_;
    const NumberParse general = ParseNumberInGeneral(field);
    ASSERT_FALSE(general.error) << field;
    ASSERT_EQ(text, FormatNumber(general.value, NumberForm::kFile)) << field;
    const bool within =
        text.data() >= field.data() && text.data() + text.size() <= field.data() + field.size();
    const bool at_room = text.data() == room && text.size() <= sizeof room;
    ASSERT_TRUE(within || at_room) << field;
  }
  int given() const { return given_; }

 private:
  int given_ = 0;
};

// Every field of up to 7 bytes of the bytes that matter, every price from
// .001 to .1 of up to 7 places, and random longer fields.
TEST(FieldFileTextTest, PartsAgreeWithTheGeneralRoutine) {
  AgainstTheGeneralRoutine check;
  testing_support::ForEveryField("0159.-", 7,
                                 [&](const std::string& field) { check.Check(field); });
  for (std::uint32_t places = 1'000; places < 10'000'000; ++places) {
    std::string digits = std::to_string(places);
    check.Check("0." + std::string(7 - digits.size(), '0') + digits);
  }
  std::mt19937 random(930304);
  for (int n = 0; n < 200'000; ++n) {
    std::string field(random() % 4, '0');
    for (std::size_t size = 1 + random() % 7; size > 0; --size)
      field += "0123456789"[random() % 10];
    field.insert(random() % (field.size() + 1), ".");
    field.append(random() % 4, '0');
    if (random() % 4 == 0) field.insert(0, "-");
    check.Check(field);
  }
  EXPECT_GT(check.given(), 9'000'000);
}

// Whole numbers of 8 to 15 digits: densely where the single's rounding and
// the 7 digits' rounding turn (around the powers of two and ten, the ties
// between two singles and between two 7-digit texts), randomly elsewhere.
TEST(FieldFileTextTest, WholeNumbersAgreeWithTheGeneralRoutine) {
  AgainstTheGeneralRoutine check;
  auto around = [&](std::uint64_t centre, std::uint64_t reach) {
    for (std::uint64_t n = centre - reach; n <= centre + reach; ++n) {
      if (n >= 10'000'000 && n < 1'000'000'000'000'000) check.Check(std::to_string(n));
    }
  };
  around((std::uint64_t{1} << 24) + 500'000, 500'000);
  for (int bit = 25; bit < 50; ++bit) {
    const std::uint64_t power = std::uint64_t{1} << bit;
    around(power, 3'000);
    // The ties between two singles: odd multiples of half their spacing.
    const std::uint64_t spacing = std::uint64_t{1} << (bit - 23);
    for (std::uint64_t k = 1; k < 2'000; k += 2) around(power + k * spacing / 2, 1);
  }
  std::uint64_t ten = 10'000'000;
  for (int digits = 8; digits <= 15; ++digits, ten *= 10) {
    around(ten, 3'000);
    // The ties of the 7 digits: a 5 after 7 digits, and the carry to 10^digits.
    const std::uint64_t cut = ten / 1'000'000;
    for (std::uint64_t seven = 1'000'000; seven < 10'000'000; seven += 7'919) {
      around(seven * cut + cut / 2, 2);
    }
    around(10 * ten - cut / 2, 2);
  }
  std::mt19937_64 random(19930104);
  for (int n = 0; n < 300'000; ++n) {
    const int digits = 8 + static_cast<int>(random() % 8);
    std::uint64_t low = 1;
    for (int i = 1; i < digits; ++i) low *= 10;
    std::string field = std::to_string(low + random() % (9 * low));
    if (random() % 4 == 0) field.insert(0, std::string(1 + random() % 3, '0'));
    if (random() % 4 == 0) field += "." + std::string(random() % 3, '0');
    if (random() % 4 == 0) field.insert(0, "-");
    check.Check(field);
  }
  EXPECT_GT(check.given(), 1'300'000);
}

}  // namespace
}  // namespace fixer

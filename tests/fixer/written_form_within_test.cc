// The part of a plain field that is its text in file form, against the
// general routine: FormatNumber of the value ParseNumber reads.

#include "fixer/written_form_within.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fixer/number_text.h"

namespace fixer {
namespace {

TEST(WrittenFormWithinTest, DropsTheZerosTooManyOrGivesNone) {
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
      {"101.625", "101.625"},
      {"0.0", ""},         // zero: its text "0" is no part left by the rule
      {"-0.5", ""},        // a sign: "-.5" is not within the field
      {"0.05", ""},        // below .1
      {"012345678", ""},   // 8 digits: rounded
      {"0.12345678", ""},  // 8 digits after the point
      {"1E5", ""},
      {".", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(WrittenFormWithin(c.field), c.want);
  }
}

// Every field of up to 7 bytes of the bytes that matter, and random longer
// ones: a part given is FormatNumber's text, and lies within the field.
TEST(WrittenFormWithinTest, AgreesWithTheGeneralRoutine) {
  constexpr std::string_view kBytes = "0159.";
  int given = 0;
  auto check = [&](const std::string& field) {
    const std::string_view part = WrittenFormWithin(field);
    if (part.empty()) return;
    ++given;
    ASSERT_EQ(part, FormatNumber(ParseNumber(field).value, NumberForm::kFile)) << field;
    ASSERT_NE(field.find(part), std::string::npos) << field;
  };
  for (std::size_t size = 1; size <= 7; ++size) {
    std::size_t count = 1;
    for (std::size_t i = 0; i < size; ++i) count *= kBytes.size();
    for (std::size_t n = 0; n < count; ++n) {
      std::string field;
      for (std::size_t k = 0, rest = n; k < size; ++k, rest /= kBytes.size()) {
        field += kBytes[rest % kBytes.size()];
      }
      check(field);
    }
  }
  std::mt19937 random(930304);
  for (int n = 0; n < 200'000; ++n) {
    std::string field(random() % 4, '0');
    for (std::size_t size = 1 + random() % 7; size > 0; --size)
      field += "0123456789"[random() % 10];
    field.insert(random() % (field.size() + 1), ".");
    field.append(random() % 4, '0');
    check(field);
  }
  EXPECT_GT(given, 100'000);
}

}  // namespace
}  // namespace fixer

// The row check of the screen tests: it must fail on a row that differs,
// at the line of the test that made it, and say which row, where and what.

#include "tests/support/screen_rows.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::ExpectRows;

// Rows 2 and 3 written, the rest blank; row 3 holds a code page 437 byte.
common::Screen ThreeRows() {
  common::Screen screen;
  screen.SetPosition(2, 1);
  screen.Write("Overflow in module FIXER");
  screen.SetPosition(3, 5);
  screen.Write("\xBA|");
  return screen;
}

// The failures that `check` reports, caught rather than failing this test.
std::vector<::testing::TestPartResult> FailuresOf(void (*check)(const common::Screen&)) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    check(ThreeRows());
  }
  std::vector<::testing::TestPartResult> failures;
  for (int i = 0; i < results.size(); ++i) failures.push_back(results.GetTestPartResult(i));
  return failures;
}

TEST(ExpectRowsTest, EachRowThatDiffersFailsWithBothTexts) {
  const struct {
    const char* name;
    void (*check)(const common::Screen&);
    std::vector<std::string> messages;  // one a failure, in order
  } kCases[] = {
      {"the rows as they read",
       [](const common::Screen& s) {
         ExpectRows(s, 1, {"", "Overflow in module FIXER", "    \xBA|", std::string(80, ' ')});
         ExpectRows(s, 25, {""});
       },
       {}},
      {"one character",
       [](const common::Screen& s) {
         ExpectRows(s, 1, {"", "Overflow in module FIXES"});
       },
       {"row 2 differs from column 24\n"
        "  expected: \"Overflow in module FIXES\"\n"
        "    actual: \"Overflow in module FIXER\""}},
      {"blanks where the row holds more",
       [](const common::Screen& s) { ExpectRows(s, 2, {"Overflow"}); },
       {"row 2 differs from column 10\n"
        "  expected: \"Overflow\"\n"
        "    actual: \"Overflow in module FIXER\""}},
      {"a byte above 127",
       [](const common::Screen& s) { ExpectRows(s, 3, {"    \xBB|"}); },
       {"row 3 differs from column 5\n"
        "  expected: \"    \\xBB|\"\n"
        "    actual: \"    \\xBA|\""}},
      {"two rows, each its own failure",
       [](const common::Screen& s) {
         ExpectRows(s, 2, {"", "", "x"});
       },
       {"row 2 differs from column 1", "row 3 differs from column 5",
        "row 4 differs from column 1\n  expected: \"x\"\n    actual: \"\""}},
      {"a text longer than a row",
       [](const common::Screen& s) { ExpectRows(s, 4, {std::string(81, ' ')}); },
       {"the text expected on row 4 is 81 characters long"}},
      {"rows off the screen",
       [](const common::Screen& s) {
         ExpectRows(s, 25, {"", ""});
         ExpectRows(s, 0, {""});
       },
       {"row 26 is off the screen", "row 0 is off the screen"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<::testing::TestPartResult> failures = FailuresOf(c.check);
    ASSERT_EQ(c.messages.size(), failures.size());
    for (std::size_t i = 0; i < failures.size(); ++i) {
      EXPECT_TRUE(failures[i].nonfatally_failed());
      EXPECT_NE(std::string::npos, std::string(failures[i].message()).find(c.messages[i]))
          << failures[i].message();
      // At the line of the test, not inside the check.
      EXPECT_TRUE(std::string(failures[i].file_name()).ends_with("screen_rows_test.cc"))
          << failures[i].file_name();
    }
  }
}

}  // namespace

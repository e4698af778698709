/*
 * Checks BatchCallOf against a table of command lines: which ones it takes for a batch call, and
 * the file name and words it splits off.
 */
#include "common/batch_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace common {
namespace {

// Which commands run a batch file of the current directory, with which words.
TEST(BatchTextTest, BatchCallOfACommand) {
  const struct {
    const char* name;
    std::string_view command;
    // No value means no batch call; a call without words still has a value, with empty arguments.
    // The name keeps its typed case, and runs of blanks or tabs make no empty words.
    std::optional<BatchCall> want;
  } kCases[] = {
      {"alone", "datafix.bat", BatchCall{"datafix.bat", {}}},
      {"any case, words", " DataFix.BAT  a\tb ", BatchCall{"DataFix.BAT", {"a", "b"}}},
      {"not a batch file", "quarlen a.asc a.txt", std::nullopt},
      {"a batch file elsewhere", "sub/datafix.bat", std::nullopt},
      {"a batch file elsewhere, DOS form", "c:datafix.bat", std::nullopt},
      {"backslash", "..\\datafix.bat", std::nullopt},
      {"only the extension", ".ba", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<BatchCall> got = BatchCallOf(c.command);
    // Stops the whole test on a mismatch, so both sides hold a value when dereferenced below.
    ASSERT_EQ(c.want.has_value(), got.has_value());
    if (!got) continue;
    EXPECT_EQ(c.want->file, got->file);
    EXPECT_EQ(c.want->arguments, got->arguments);
  }
}

}  // namespace
}  // namespace common

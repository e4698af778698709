/*
 * Compares rows of the screen model with the texts a test expects. ExpectRows pads each text with
 * PaddedRow to the full width before comparing, and Shown trims both sides again for the message.
 * Failures are reported at the caller's source location and do not stop the check.
 */
#include "tests/support/screen_rows.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace testing_support {
namespace {

// A row without its trailing blanks, quoted and escaped as GoogleTest
// prints a string, so that code page 437 bytes above 127 show as escapes.
std::string Shown(std::string_view row) {
  // A row of blanks only gives npos and is shown as an empty string.
  const std::size_t end = row.find_last_not_of(' ');
  return ::testing::PrintToString(std::string(row.substr(0, end == row.npos ? 0 : end + 1)));
}

}  // namespace

std::string PaddedRow(std::string_view text) {
  std::string row(text);
  row.resize(common::kColumns, ' ');
  return row;
}

void ExpectRows(const common::Screen& screen, int first_row,
                std::initializer_list<std::string_view> rows, std::source_location where) {
  int row = first_row;
  for (std::string_view text : rows) {
    // Both range checks come before RowText and PaddedRow, which would otherwise be asked for a
    // row off the screen or cut a long text short.
    if (row < 1 || row > common::kRows) {
      ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
          << "row " << row << " is off the screen, expected " << Shown(text);
    } else if (text.size() > static_cast<std::size_t>(common::kColumns)) {
      ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
          << "the text expected on row " << row << " is " << text.size()
          << " characters long, more than a row holds: " << Shown(text);
    } else {
      const std::string expected = PaddedRow(text);
      const std::string actual = screen.RowText(row);
      if (expected != actual) {
        // The index counts from 0 and the message from 1: a first difference at index 4 is
        // reported as column 5.
        std::size_t column = 0;
        while (expected[column] == actual[column]) ++column;
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "row " << row << " differs from column " << column + 1 << "\n"
            << "  expected: " << Shown(expected) << "\n"
            << "    actual: " << Shown(actual);
      }
    }
    ++row;
  }
}

}  // namespace testing_support

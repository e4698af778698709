#pragma once
// What rows of the screen model hold, as tests state it: each row's text
// as it reads, the blanks to column 80 left implicit.

#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>

#include "common/screen.h"

namespace testing_support {

// A whole row of the screen as RowText gives it: `text` padded with blanks
// to the 80 columns.
std::string PaddedRow(std::string_view text);

// Checks rows `first_row`, `first_row` + 1, ... of `screen` against `rows`,
// one text a row, each padded with blanks to the 80 columns. Each row that
// differs is a failure at the caller's line naming the row, the first
// column that differs and both texts (trailing blanks left out); a text
// longer than a row, or a row past row 25, is a failure too.
void ExpectRows(const common::Screen& screen, int first_row,
                std::initializer_list<std::string_view> rows,
                std::source_location where = std::source_location::current());

}  // namespace testing_support

#pragma once
// The fast path of writing a run of cells on the screen model: 16 cells at
// a time where the processor places bytes by a table (SSSE3). Entered
// through Screen::Write, which takes the cell-by-cell way for everything
// else; tests compare the two (tests/common/screen_test.cc).

#include <string_view>

#include "common/screen.h"

namespace common {

// True when the processor has SSSE3; known once static objects are set up.
extern const bool kHasSsse3;

// Writes `bytes` (16 or more) as cells from `cells` on, each taking the
// colours of `colours`: 16 cells in the run's colours with the characters'
// bytes 0. Only where kHasSsse3.
void WriteCellRunSsse3(Cell* cells, std::string_view bytes, const Cell* colours);

}  // namespace common

#pragma once
// Menu choices 1 and 2: split the download file "data.out" into one symbol
// file per symbol.

#include "fixer/context.h"

namespace fixer {

// Writes every symbol file afresh.
void CreateFiles(Context& context);
// Appends to the symbol files, echoing every record on the screen.
void UpdateFiles(Context& context);

}  // namespace fixer

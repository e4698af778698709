#pragma once
// What fixer says of itself: its usage, --help and --version.

#include "common/program_info.h"

namespace fixer {

// fixer takes no arguments and needs a screen with cursor addressing and
// colour.
const common::ProgramInfo& About();

}  // namespace fixer

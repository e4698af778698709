#pragma once
// What the delimiter converter says of itself for --help and --version.

#include "common/program_info.h"

namespace quarlen {

// quarlen takes its own arguments (the two names); its usage text for a
// wrong command line stays its own (UsageText in convert_run.h).
const common::ProgramInfo& About();

}  // namespace quarlen

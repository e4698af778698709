#pragma once
// What every routine of fixer works with: the console, the
// files and the command processor. main() builds one; tests build one over
// doubles.

#include <string>

#include "common/command.h"
#include "common/console.h"
#include "common/file_system.h"
#include "fixer/files.h"

namespace fixer {

struct Context {
  Context(common::Console& console_in, common::FileSystem& fs, common::CommandProcessor& command_in)
      : console(console_in), files(fs), command(command_in) {}
  common::Console& console;
  Files files;
  common::CommandProcessor& command;
  // Lines for standard error once the run is over and the terminal given
  // back: warnings of the actions that ran (a download whose numbers were
  // quoted), each ending in a line end.
  std::string notes;
};

}  // namespace fixer

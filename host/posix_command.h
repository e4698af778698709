#pragma once
// The command processor on POSIX: COMSPEC when set and not empty, else the
// POSIX shell /bin/sh, found through PATH as well. A command becomes the
// shell's -c form; a ".bat" file of the current directory runs as a script
// of the shell (its CR LF line ends taken as line ends, its text ended by
// its first byte 26).

#include <string_view>

#include "common/command.h"

namespace common {

class ShellCommandProcessor : public CommandProcessor {
 public:
  CommandResult Run(std::string_view command) override;
};

}  // namespace common

#pragma once
// The command processor on Windows: COMSPEC when set and not empty, else
// cmd.exe, run with "/C command" (or alone, interactively) through
// CreateProcessW and waited for. cmd.exe runs batch files with CR LF line
// ends as they are.

#include <string>
#include <string_view>

#include "common/command.h"

namespace common {

class WindowsCommandProcessor : public CommandProcessor {
 public:
  CommandOutcome Run(std::string_view command) override;
};

// The command line that starts `processor` for `command`: the processor's
// name quoted, then "/C " and the command as typed, or nothing more for an
// empty command.
std::wstring CommandLineFor(std::wstring_view processor, std::string_view command);

}  // namespace common

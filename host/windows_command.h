#pragma once
// The command processor on Windows: COMSPEC when set and not empty, else
// cmd.exe, run with "/C command" (or alone, interactively) through
// CreateProcessW and waited for. cmd.exe runs batch files with CR LF line
// ends as they are; one that holds a byte 26 runs as a private copy of its
// text before it (common/batch_text.h).

#include <string>
#include <string_view>
#include <vector>

#include "common/command.h"

namespace common {

class WindowsCommandProcessor : public CommandProcessor {
 public:
  CommandResult Run(std::string_view command) override;
};

// The command line that starts `processor` for `command`: the processor's
// name quoted, then "/C " and the command as typed, or nothing more for an
// empty command.
std::wstring CommandLineFor(std::wstring_view processor, std::string_view command);
// The command line that runs the batch file `script` (a private copy of the
// user's) with the words `arguments`, its name quoted.
std::wstring CommandLineForScript(std::wstring_view processor, std::wstring_view script,
                                  const std::vector<std::string>& arguments);

}  // namespace common

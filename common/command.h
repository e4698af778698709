#pragma once
// The command processor: runs one command, or an interactive session, and
// waits until it ends.
//
// The processor is the program named by COMSPEC when that is set, else the
// host's own (host/posix_command.h on POSIX, host/windows_command.h on
// Windows; a new host adds host/NAME_command.cc). The command text is what the
// user's batch world calls "/C command": it becomes what the processor needs.
// A command naming a ".bat" file in the current directory runs that file as a
// script of the processor, without execute rights or PATH changes, up to
// its first byte 26 (common/batch_text.h). The mains get the host's
// processor from common/host.h.

#include <cstdint>
#include <string>
#include <string_view>

namespace common {

enum class CommandOutcome {
  kRan,          // the processor ran to its end
  kNoMemory,     // it could not be started for lack of memory
  kCannotStart,  // it could not be started for any other reason
  kNotText,      // the batch file holds a NUL byte: nothing was run
};

struct CommandResult {
  CommandResult(CommandOutcome outcome_in = CommandOutcome::kRan, std::uint32_t status_in = 0)
      : outcome(outcome_in), status(status_in) {}
  bool operator==(const CommandResult&) const = default;
  CommandOutcome outcome;
  // With kRan, the processor's exit status: 0 for success; a processor
  // ended by a signal gives 128 + the signal's number, as a shell does.
  std::uint32_t status;
};

class CommandProcessor {
 public:
  virtual ~CommandProcessor() = default;
  // Runs `command` through the processor; an empty command runs it
  // interactively until the user leaves it.
  virtual CommandResult Run(std::string_view command) = 0;
};

}  // namespace common

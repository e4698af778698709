#pragma once
// What the POSIX layer keeps of the host console, for its own files (quarlen's
// report board draws on the same terminal).

#include <memory>
#include <optional>

#include "common/host.h"
#include "common/posix_console.h"
#include "common/posix_session.h"
#include "common/posix_tty.h"

namespace common {

// Destroyed in the reverse order: the console shows its last frame, then
// the session gives the terminal back, then the terminal is closed.
struct HostConsole::Parts {
  explicit Parts(ConsoleMode mode);
  std::unique_ptr<Tty> tty;  // null: no controlling terminal
  TerminalSession session;
  std::optional<TerminalConsole> console;  // kRawKeys only
};

}  // namespace common

#pragma once
// What the Windows layer keeps of the host console, for its own files
// (quarlen's report board draws in the same console).

#include <optional>

#include "common/host.h"
#include "common/windows_console.h"
#include "common/windows_session.h"

namespace common {

// Destroyed in the reverse order: the console shows its last frame, then
// the session gives the console back.
struct HostConsole::Parts {
  explicit Parts(ConsoleMode mode);
  ConsoleSession session;
  std::optional<WindowsConsole> console;  // kRawKeys only
};

}  // namespace common

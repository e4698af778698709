#include "common/windows_host.h"

#include <cassert>

#include "common/windows_command.h"
#include "common/windows_file_system.h"

namespace common {
namespace {

ConsoleSession::Mode SessionMode(ConsoleMode mode) {
  return mode == ConsoleMode::kRawKeys ? ConsoleSession::Mode::kRawKeys
                                       : ConsoleSession::Mode::kCooked;
}

}  // namespace

HostConsole::Parts::Parts(ConsoleMode mode) : session(SessionMode(mode)) {
  if (mode == ConsoleMode::kRawKeys) console.emplace(session);
}

HostConsole::HostConsole(ConsoleMode mode) : parts_(std::make_unique<Parts>(mode)) {}

HostConsole::~HostConsole() = default;

Console& HostConsole::console() {
  assert(parts_->console.has_value());
  return *parts_->console;
}

std::unique_ptr<FileSystem> OpenHostFileSystem() {
  return std::make_unique<WindowsFileSystem>();
}

std::unique_ptr<CommandProcessor> OpenHostCommandProcessor() {
  return std::make_unique<WindowsCommandProcessor>();
}

void WriteStandardOutput(std::string_view bytes) {
  WriteAllTo(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void WriteStandardError(std::string_view bytes) {
  WriteAllTo(GetStdHandle(STD_ERROR_HANDLE), bytes);
}

bool StandardInputIsConsole() { return IsConsoleHandle(GetStdHandle(STD_INPUT_HANDLE)); }

bool StandardOutputIsConsole() { return IsConsoleHandle(GetStdHandle(STD_OUTPUT_HANDLE)); }

}  // namespace common

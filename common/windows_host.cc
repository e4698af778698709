#include "common/windows_host.h"

#include <fcntl.h>
#include <io.h>

#include <cassert>
#include <cstdio>

#include "common/windows_command.h"
#include "common/windows_file_system.h"

namespace common {
namespace {

ConsoleSession::Mode SessionMode(ConsoleMode mode) {
  return mode == ConsoleMode::kRawKeys ? ConsoleSession::Mode::kRawKeys
                                       : ConsoleSession::Mode::kCooked;
}

// The C library opens the standard streams in text mode, which writes "\n"
// as CR LF: put in binary mode before main, they carry the bytes as they
// are, as on POSIX (the programs write CR LF themselves where a line needs
// it). Nothing is kept: this only runs once, at start-up.
const bool kStandardStreamsBinary = [] {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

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

std::unique_ptr<FileSystem> OpenHostFileSystem() { return std::make_unique<WindowsFileSystem>(); }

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

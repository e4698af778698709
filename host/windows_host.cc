#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/console_cells.h"
#include "common/host.h"
#include "common/renderer.h"
#include "host/windows_command.h"
#include "host/windows_console.h"
#include "host/windows_file_system.h"
#include "host/windows_session.h"

namespace common {
namespace {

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

// Destroyed in the reverse order: the console shows its last frame, then
// the session gives the console back.
struct HostScreenConsole::Held {
  Held() : session(ConsoleSession::Mode::kRawKeys), console(session) {}
  ConsoleSession session;
  WindowsConsole console;
};

HostScreenConsole::HostScreenConsole() : held_(std::make_unique<Held>()) {}

HostScreenConsole::~HostScreenConsole() = default;

Console& HostScreenConsole::console() { return held_->console; }

// The reports go into the console's cells: they are not written as text,
// so the cursor stays where it is.
struct HostReportLine::Held {
  Held() : session(ConsoleSession::Mode::kCooked) {}
  ConsoleSession session;
};

HostReportLine::HostReportLine() : held_(std::make_unique<Held>()) {}

HostReportLine::~HostReportLine() = default;

bool HostReportLine::shown() const { return !held_->session.headless(); }

bool HostReportLine::Paint(std::string_view text) {
  if (!shown()) return false;
  const HANDLE output = held_->session.output();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return false;
  const COORD at{static_cast<SHORT>(info.srWindow.Left + 3), info.dwCursorPosition.Y};
  const std::u16string wide = Cp437TextToUtf16(text);
  const auto length = static_cast<DWORD>(wide.size());
  DWORD done = 0;
  const bool written = WriteConsoleOutputCharacterW(
      output, reinterpret_cast<const WCHAR*>(wide.data()), length, at, &done);
  FillConsoleOutputAttribute(output, ConsoleAttribute(0, 2), length, at, &done);
  return written;
}

bool HostReportLine::EndLine() {
  if (!shown()) return false;
  const std::u16string wide = Cp437TextToUtf16(kLineForTheShell);
  DWORD done = 0;
  return WriteConsoleW(held_->session.output(), reinterpret_cast<const WCHAR*>(wide.data()),
                       static_cast<DWORD>(wide.size()), &done, nullptr) != 0;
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

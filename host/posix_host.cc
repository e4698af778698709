#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "common/host.h"
#include "common/renderer.h"
#include "host/posix_command.h"
#include "host/posix_console.h"
#include "host/posix_file_system.h"
#include "host/posix_session.h"
#include "host/posix_tty.h"

namespace common {
namespace {

// A program of a background job leaves the terminal alone rather than be
// stopped by it. The report line only shows reports: it goes without.
// fixer with its choices redirected runs headless; with keys from the
// terminal it waits until it is brought to the front, as a program reading
// the keyboard does.
std::unique_ptr<Tty> TerminalFor(TerminalSession::Mode mode) {
  auto tty = Tty::OpenControlling();
  if (tty == nullptr || tty->InForeground()) return tty;
  if (mode == TerminalSession::Mode::kCooked || !StandardInputIsConsole()) return nullptr;
  tty->WaitForForeground();
  return tty;
}

}  // namespace

// Destroyed in the reverse order: the console shows its last frame, then
// the session gives the terminal back, then the terminal is closed.
struct HostScreenConsole::Held {
  Held()
      : tty(TerminalFor(TerminalSession::Mode::kRawKeys)),
        session(tty.get(), TerminalSession::Mode::kRawKeys),
        console(tty.get(), session) {}
  std::unique_ptr<Tty> tty;  // null: no controlling terminal
  TerminalSession session;
  TerminalConsole console;
};

HostScreenConsole::HostScreenConsole() : held_(std::make_unique<Held>()) {}

HostScreenConsole::~HostScreenConsole() = default;

Console& HostScreenConsole::console() { return held_->console; }

struct HostReportLine::Held {
  Held()
      : tty(TerminalFor(TerminalSession::Mode::kCooked)),
        session(tty.get(), TerminalSession::Mode::kCooked) {}
  // Each report in one write, only while the run is in the terminal's
  // foreground (a run moved to the background goes on without them).
  bool Write(std::string_view bytes) const {
    return tty != nullptr && tty->InForeground() && tty->Write(bytes);
  }
  std::unique_ptr<Tty> tty;  // null: no controlling terminal
  TerminalSession session;
};

HostReportLine::HostReportLine() : held_(std::make_unique<Held>()) {}

HostReportLine::~HostReportLine() = default;

bool HostReportLine::shown() const { return held_->tty != nullptr; }

bool HostReportLine::Paint(std::string_view text) { return held_->Write(PaintAtCursorRow(text)); }

bool HostReportLine::EndLine() { return held_->Write(kLineForTheShell); }

std::unique_ptr<FileSystem> OpenHostFileSystem() { return std::make_unique<PosixFileSystem>(); }

std::unique_ptr<CommandProcessor> OpenHostCommandProcessor() {
  return std::make_unique<ShellCommandProcessor>();
}

void WriteStandardOutput(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

// A standard error whose reader has gone fails the write, as the contract
// says, rather than end the process: by then the terminal session that
// ignored SIGPIPE may be gone. The signal is held back for the write, and
// one that the write raised is taken before it is let through again.
void WriteStandardError(std::string_view bytes) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t saved;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &saved);
  sigset_t pending;
  sigpending(&pending);
  const bool pending_before = sigismember(&pending, SIGPIPE) == 1;
  WriteAll(STDERR_FILENO, bytes);
  sigpending(&pending);
  if (!pending_before && sigismember(&pending, SIGPIPE) == 1) {
    int taken = 0;
    sigwait(&pipe_signal, &taken);
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

bool StandardInputIsConsole() { return ::isatty(STDIN_FILENO) == 1; }

bool StandardOutputIsConsole() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace common

#include "common/posix_host.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cassert>

#include "common/posix_command.h"
#include "common/posix_file_system.h"

namespace common {
namespace {

TerminalSession::Mode SessionMode(ConsoleMode mode) {
  return mode == ConsoleMode::kRawKeys ? TerminalSession::Mode::kRawKeys
                                       : TerminalSession::Mode::kCooked;
}

// A program of a background job leaves the terminal alone rather than be
// stopped by it. The cooked console only shows reports: it goes without.
// The quote converter with its choices redirected runs headless; with keys
// from the terminal it waits until it is brought to the front, as a
// program reading the keyboard does.
std::unique_ptr<Tty> TerminalFor(ConsoleMode mode) {
  auto tty = Tty::OpenControlling();
  if (tty == nullptr || tty->InForeground()) return tty;
  if (mode == ConsoleMode::kCooked || !StandardInputIsConsole()) return nullptr;
  tty->WaitForForeground();
  return tty;
}

}  // namespace

HostConsole::Parts::Parts(ConsoleMode mode)
    : tty(TerminalFor(mode)), session(tty.get(), SessionMode(mode)) {
  if (mode == ConsoleMode::kRawKeys) console.emplace(tty.get(), session);
}

HostConsole::HostConsole(ConsoleMode mode) : parts_(std::make_unique<Parts>(mode)) {}

HostConsole::~HostConsole() = default;

Console& HostConsole::console() {
  assert(parts_->console.has_value());
  return *parts_->console;
}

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

// The quote converter: connects the real terminal, files and command
// processor to the menu. The one catch of a fatal error is here, inside the
// terminal session's scope, so that the report can still ask for a key and
// the session gives the terminal back on every way out.

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "common/command.h"
#include "common/posix_file_system.h"
#include "common/program_info.h"
#include "common/terminal.h"
#include "common/tty.h"
#include "fixer/about.h"
#include "fixer/context.h"
#include "fixer/error.h"
#include "fixer/fatal_report.h"
#include "fixer/menu.h"

namespace {

// The report of a start that failed before the menu: no location, no key.
// Written straight to standard output: the terminal session is gone.
int StartFailed() {
  common::WriteAll(STDOUT_FILENO, fixer::EarlyFailureReport());
  return fixer::kFatalExitStatus;
}

int Run() {
  const std::unique_ptr<common::Tty> tty = common::Tty::OpenControlling();
  common::TerminalSession session(tty.get(), common::TerminalSession::Mode::kRawKeys);
  common::TerminalConsole console(tty.get(), session);
  common::PosixFileSystem file_system;
  common::ShellCommandProcessor command;
  fixer::Context context(console, file_system, command);
  try {
    if (fixer::MainMenu(context) == fixer::MenuEnd::kLeave) {
      console.screen().Clear();
    }
    console.Show(true);
    return 0;
  } catch (const fixer::FatalError& error) {
    return fixer::FatalReport(context, error);
  } catch (const std::bad_alloc&) {
    // Memory ran out for a text value once the menu was running.
    const fixer::FatalError error(fixer::ErrorCode::kOutOfStringSpace,
                                   fixer::SourcePlace{"main.cc", __LINE__});
    return fixer::FatalReport(context, error);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Answered or refused before the terminal is touched.
    const common::StartFacts facts{common::ProgramArguments(argc, argv), std::getenv("TERM"),
                                   isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1};
    if (const auto status = common::AnswerStart(fixer::About(), facts)) return *status;
    return Run();
  } catch (const std::bad_alloc&) {
    return StartFailed();
  }
}

// fixer: connects the host's console, files and command
// processor to the menu. The one catch of a fatal error is here, inside the
// host console's scope, so that the report can still ask for a key and the
// terminal session gives the terminal back on every way out. The line on
// standard error that says where the failure was met comes after that, on
// the terminal as the shell has it again.

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "common/host.h"
#include "common/program_info.h"
#include "fixer/about.h"
#include "fixer/context.h"
#include "fixer/error.h"
#include "fixer/failure_line.h"
#include "fixer/fatal_report.h"
#include "fixer/menu.h"

namespace {

// The report of a start that failed before the menu: no location, no key.
// Written straight to standard output: the terminal session is gone.
int StartFailed() {
  common::WriteStandardOutput(fixer::EarlyFailureReport());
  return fixer::kFatalExitStatus;
}

// What the run leaves for standard error: the notes of its actions
// (Context::notes), then the line that says where a failure was met.
struct RunEnd {
  int status;
  std::string notes;
};

RunEnd RunMenu() {
  common::HostScreenConsole host;
  common::Console& console = host.console();
  const std::unique_ptr<common::FileSystem> file_system = common::OpenHostFileSystem();
  const std::unique_ptr<common::CommandProcessor> command = common::OpenHostCommandProcessor();
  fixer::Context context(console, *file_system, *command);
  try {
    if (fixer::MainMenu(context) == fixer::MenuEnd::kLeave) {
      console.screen().Clear();
    }
    console.Show(true);
    return {0, std::move(context.notes)};
  } catch (const fixer::FatalError& error) {
    const fixer::FailurePlace place = context.files.PlaceOfFailure();
    const int status = fixer::FatalReport(context, error);
    return {status, std::move(context.notes) +
                        fixer::FailureLine(error, place, *file_system, console.input_redirected())};
  } catch (const std::bad_alloc&) {
    // Memory ran out for a text value once the menu was running.
    const fixer::FatalError error(fixer::ErrorCode::kOutOfStringSpace,
                                  fixer::SourcePlace::current());
    const int status = fixer::FatalReport(context, error);
    return {status, std::move(context.notes) + fixer::FormatFailureLine(error, {}, {}, false)};
  }
}

// The notes go to standard error once the terminal is given back, so that
// they stay below the last screen and not in it.
int Run() {
  RunEnd end = RunMenu();
  common::WriteStandardError(end.notes);
  return end.status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Answered or refused before the terminal is touched.
    const common::StartFacts facts{common::ProgramArguments(argc, argv), std::getenv("TERM"),
                                   common::StandardInputIsConsole(),
                                   common::StandardOutputIsConsole()};
    if (const auto status = common::AnswerStart(fixer::About(), facts)) return *status;
    return Run();
  } catch (const std::bad_alloc&) {
    return StartFailed();
  }
}

// quarlen IN OUT: converts a comma-separated file into a tab-separated one.
// With no arguments it asks for the two names.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>

#include "common/program_info.h"
#include "common/terminal.h"
#include "common/tty.h"
#include "quarlen/about.h"
#include "quarlen/convert_run.h"
#include "quarlen/posix_io.h"
#include "quarlen/tty_reports.h"

namespace {

// How long the terminal may take to say where the cursor is; without an
// answer the reports are not drawn.
constexpr std::chrono::milliseconds kCursorReportWait{500};

std::unique_ptr<quarlen::ReportBoard> MakeBoard(common::Tty* tty) {
  if (tty != nullptr) {
    if (const auto at = tty->QueryCursorPosition(kCursorReportWait)) {
      return std::make_unique<quarlen::TtyReportBoard>(
          [tty](std::string_view bytes) { tty->Write(bytes); }, at->row);
    }
  }
  return std::make_unique<quarlen::NoReportBoard>();
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe as the output becomes a write failure with its message
  // (and the cursor shown again), not a silent end by SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  const auto arguments = common::ProgramArguments(argc, argv);
  if (const auto status = common::AnswerStart(quarlen::About(), {arguments})) return *status;
  const quarlen::Command command =
      quarlen::ParseCommandLine(quarlen::CommandTail(arguments));
  if (command.action == quarlen::CommandAction::kUsage) {
    return quarlen::ShowUsage(quarlen::WriteStandardOutput);
  }
  quarlen::FileNames names = command.names;
  if (command.action == quarlen::CommandAction::kPrompt) {
    quarlen::FdLineSource answers(STDIN_FILENO);
    names = quarlen::PromptFileNames(answers, quarlen::WriteStandardOutput,
                                     !quarlen::IsTerminal(STDIN_FILENO));
  }

  // The session hides the cursor and shows it again on every way out.
  const auto tty = common::Tty::OpenControlling();
  common::TerminalSession session(tty.get(), common::TerminalSession::Mode::kCooked);
  const auto board = MakeBoard(tty.get());

  quarlen::OpenedFiles files = quarlen::OpenConversionFiles(names);
  quarlen::RunOutcome outcome = files.outcome;
  if (outcome.ok()) outcome = quarlen::ConvertFiles(*files.input, *files.output, *board);
  if (!outcome.ok()) {
    quarlen::WriteStandardError(quarlen::FailureMessage(outcome, names));
  }
  return quarlen::ExitStatus(outcome);
}

// quarlen IN OUT: converts a comma-separated file into a tab-separated one.
// With no arguments it asks for the two names; "-" names standard input or
// standard output.

#include <memory>
#include <new>

#include "common/host.h"
#include "common/program_info.h"
#include "quarlen/about.h"
#include "quarlen/convert_run.h"
#include "quarlen/host_io.h"
#include "quarlen/tty_reports.h"

int main(int argc, char** argv) {
  quarlen::KeepRunningOnFailedWrites();
  const auto arguments = common::ProgramArguments(argc, argv);
  if (const auto status = common::AnswerStart(quarlen::About(), {arguments})) return *status;
  const quarlen::Command command = quarlen::ParseCommandLine(arguments);
  if (command.action == quarlen::CommandAction::kUsage) {
    return quarlen::ShowUsage(common::WriteStandardOutput);
  }
  quarlen::FileNames names = command.names;
  // Out of memory is one message like any other failure; the buffers are
  // taken before the output is touched.
  try {
    if (command.action == quarlen::CommandAction::kPrompt) {
      const std::unique_ptr<quarlen::LineSource> answers = quarlen::OpenStandardInputLines();
      names = quarlen::PromptFileNames(*answers, common::WriteStandardOutput,
                                       !common::StandardInputIsConsole());
    }

    // The session hides the cursor and shows it again on every way out; a
    // background job leaves the terminal alone.
    common::HostReportLine report_line;
    const auto board = quarlen::OpenReportBoard(
        report_line, names.output == quarlen::kStandardStream && common::StandardOutputIsConsole());

    quarlen::OpenedFiles files = quarlen::OpenConversionFiles(names);
    quarlen::RunOutcome outcome = files.outcome;
    if (outcome.ok()) outcome = quarlen::ConvertOpened(files, *board);
    board->End();
    if (!outcome.ok()) {
      common::WriteStandardError(quarlen::FailureMessage(outcome, names));
    } else if (outcome.behind_mark) {
      common::WriteStandardError(quarlen::BehindMarkNote(outcome, names));
    }
    return quarlen::ExitStatus(outcome);
  } catch (const std::bad_alloc&) {
    const quarlen::RunOutcome outcome{quarlen::RunFailure::kNoMemory};
    common::WriteStandardError(quarlen::FailureMessage(outcome, names));
    return quarlen::ExitStatus(outcome);
  }
}

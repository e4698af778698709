// quarlen IN OUT: converts a comma-separated file into a tab-separated one.
// With no arguments it asks for the two names.

#include <memory>

#include "common/host.h"
#include "common/program_info.h"
#include "quarlen/about.h"
#include "quarlen/convert_run.h"
#include "quarlen/host_io.h"

int main(int argc, char** argv) {
  // A closed pipe as the output becomes a write failure with its message
  // (and the cursor shown again), not a silent end.
  quarlen::KeepRunningOnClosedOutput();
  const auto arguments = common::ProgramArguments(argc, argv);
  if (const auto status = common::AnswerStart(quarlen::About(), {arguments})) return *status;
  const quarlen::Command command =
      quarlen::ParseCommandLine(quarlen::CommandTail(arguments));
  if (command.action == quarlen::CommandAction::kUsage) {
    return quarlen::ShowUsage(common::WriteStandardOutput);
  }
  quarlen::FileNames names = command.names;
  if (command.action == quarlen::CommandAction::kPrompt) {
    const std::unique_ptr<quarlen::LineSource> answers = quarlen::OpenStandardInputLines();
    names = quarlen::PromptFileNames(*answers, common::WriteStandardOutput,
                                     !common::StandardInputIsConsole());
  }

  // The session hides the cursor and shows it again on every way out.
  common::HostConsole host(common::ConsoleMode::kCooked);
  const auto board = quarlen::OpenReportBoard(host);

  quarlen::OpenedFiles files = quarlen::OpenConversionFiles(names);
  quarlen::RunOutcome outcome = files.outcome;
  if (outcome.ok()) outcome = quarlen::ConvertFiles(*files.input, *files.output, *board);
  if (!outcome.ok()) {
    common::WriteStandardError(quarlen::FailureMessage(outcome, names));
  }
  return quarlen::ExitStatus(outcome);
}

#include "quarlen/convert_run.h"

#include <algorithm>
#include <initializer_list>

#include "quarlen/convert_pipeline.h"
#include "quarlen/csv_scanner.h"
#include "quarlen/output_lines.h"

namespace quarlen {

Command ParseCommandLine(std::span<const char* const> arguments) {
  if (arguments.empty()) return Command{CommandAction::kPrompt, {}};
  if (arguments.size() != 2) return Command{CommandAction::kUsage, {}};
  return Command{CommandAction::kConvert, {arguments[0], arguments[1]}};
}

std::string_view UsageText() {
  return "Must have 0 or 2 parameters -\r\n"
         "0 will give prompts:\r\n"
         "for 2, give input file, output file\r\n";
}

int ShowUsage(const std::function<void(std::string_view)>& write) {
  write(UsageText());
  return kUsageExitStatus;
}

FileNames PromptFileNames(LineSource& answers, const std::function<void(std::string_view)>& write,
                          bool echo_answers) {
  auto ask = [&](std::string_view question) {
    write(question);
    write("\r\n");
    std::string answer = answers.ReadLine().value_or(std::string());
    if (answer.size() > kMaxAnswerLength) answer.resize(kMaxAnswerLength);
    if (echo_answers) {
      write(answer);
      write("\r\n");
    }
    return answer;
  };
  FileNames names;
  names.input = ask("Name of CSV file to be converted?");
  names.output = ask("Name of tab-separated file to create?");
  return names;
}

namespace {

// Built by appending: GCC 12 warns falsely about `"x" + std::string`.
std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

}  // namespace

std::string ProgressReport(std::uint64_t count) {
  return Joined({" ", std::to_string(count), " records processed "});
}

std::string FinalReport(std::uint64_t lines) {
  return Joined({" ", std::to_string(lines), " records processed - End of File. "});
}

unsigned RunThreads(bool ordinary_input, unsigned cores) {
  if (!ordinary_input || cores < 2) return 1;
  return std::min(cores, kMaxRunThreads);
}

ConversionBuffers MakeConversionBuffers(RunShape shape) {
  ConversionBuffers buffers;
  buffers.shape = shape;
  buffers.blocks.resize(BlocksInFlight(shape.threads));
  for (ConversionBuffers::Block& block : buffers.blocks) {
    block.input.resize(shape.block_size);
    // A block's output is converted in two parts, each with its slack
    // (convert_pipeline.cc).
    block.output.resize(CsvOutputBound(shape.block_size) + CsvOutputBound(0));
  }
  return buffers;
}

RunOutcome ConvertFiles(BlockSource& input, common::File& output, ReportBoard& board,
                        ConversionBuffers& buffers, std::uint64_t output_start) {
  CsvScanState scan;
  OutputLines lines(output, output_start);
  RunOutcome outcome;
  auto fail = [&](RunFailure failure, common::FileFault fault) {
    input.Close();
    lines.KeepWholeLines();
    output.Close();
    outcome.failure = failure;
    outcome.fault = fault;
    outcome.lines = scan.records;
    return outcome;
  };

  if (const BlocksEnd end = ConvertBlocks(input, lines, board, scan, buffers);
      end.failure != RunFailure::kNone) {
    return fail(end.failure, end.fault);
  }
  if (!scan.end_of_data && input.ChangedWhileRead()) {
    return fail(RunFailure::kInputChanged, common::FileFault::kNone);
  }
  const bool last_record_open = scan.record_open;
  std::span<std::byte> room = buffers.blocks.front().output;
  if (const auto fault = lines.Write(room.first(FinishCsv(scan, room)));
      fault != common::FileFault::kNone) {
    return fail(RunFailure::kWrite, fault);
  }
  // The pass that meets the end counts too, unless it wrote the last record.
  board.Progress(ProgressCount(scan.records + (last_record_open ? 0 : 1)));

  input.Close();  // a failing close of the input loses nothing
  if (const auto fault = output.Close(); fault != common::FileFault::kNone) {
    return fail(RunFailure::kCloseOutput, fault);
  }
  outcome.lines = scan.records;
  board.Final(outcome.lines);
  return outcome;
}

RunOutcome ConvertFiles(BlockSource& input, common::File& output, ReportBoard& board,
                        RunShape shape) {
  ConversionBuffers buffers = MakeConversionBuffers(shape);
  return ConvertFiles(input, output, board, buffers);
}

std::string FailureMessage(const RunOutcome& outcome, const FileNames& names) {
  const std::string in = Joined({"\"", names.input, "\""});
  const std::string out = Joined({"\"", names.output, "\""});
  const std::string_view reason = common::FaultText(outcome.fault);
  std::string text;
  switch (outcome.failure) {
    case RunFailure::kNone: return "";
    case RunFailure::kOpenInput:
      text = Joined({"cannot open input file ", in, ": ", reason});
      break;
    case RunFailure::kSameFile:
      text = Joined({"input file ", in, " and output file ", out,
                     " are the same file: creating the output would empty the input"});
      break;
    case RunFailure::kCreateOutput:
      text = Joined({"cannot create output file ", out, ": ", reason});
      break;
    case RunFailure::kRead: text = Joined({"cannot read input file ", in, ": ", reason}); break;
    case RunFailure::kWrite: text = Joined({"cannot write output file ", out, ": ", reason}); break;
    case RunFailure::kCloseOutput:
      text = Joined({"cannot finish output file ", out, ": ", reason});
      break;
    case RunFailure::kInputChanged:
      text = Joined({"cannot read input file ", in, ": input changed while it was read"});
      break;
    case RunFailure::kInputLocked:
      text = Joined({"input file ", in, " is being written by another program"});
      break;
    case RunFailure::kOutputLocked:
      text = Joined({"output file ", out, " is in use by another program"});
      break;
    case RunFailure::kNoMemory: text = "out of memory"; break;
  }
  return Joined({"quarlen: ", text, "\n"});
}

int ExitStatus(const RunOutcome& outcome) { return outcome.ok() ? 0 : 1; }

}  // namespace quarlen

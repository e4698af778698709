#include "quarlen/convert_run.h"

#include <algorithm>
#include <initializer_list>

#include "quarlen/csv_scanner.h"

namespace quarlen {

namespace {

constexpr char kBlank = ' ';
constexpr char kEndMarker = '\xff';

bool IsBlankOrNul(char c) { return c == kBlank || c == '\0'; }

std::string_view TrimFront(std::string_view text, bool (*drop)(char)) {
  while (!text.empty() && drop(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimBack(std::string_view text, bool (*drop)(char)) {
  while (!text.empty() && drop(text.back())) text.remove_suffix(1);
  return text;
}

constexpr Command Usage() { return Command{CommandAction::kUsage, {}}; }

}  // namespace

std::string CommandTail(std::span<const char* const> arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += kBlank;
    tail += arguments[i];
  }
  return tail;
}

Command ParseCommandLine(std::string_view tail) {
  // Blanks and tabs in front of the tail are not part of it; with nothing
  // else there, the names are asked for.
  tail = TrimFront(tail, [](char c) { return c == kBlank || c == '\t'; });
  if (tail.empty()) return Command{CommandAction::kPrompt, {}};

  // The words are cut in a fixed order: blanks and NULs off the end, then
  // off the front; the first word ends at the first blank; the second starts
  // at the next non-blank and must be the last. The byte 255 stands for the
  // end of the text, so a second word that begins with it is no word.
  const std::string_view work =
      TrimFront(TrimBack(tail, IsBlankOrNul), IsBlankOrNul);
  const std::size_t first_blank = work.find(kBlank);
  if (first_blank == std::string_view::npos) return Usage();
  const std::size_t second = work.find_first_not_of(kBlank, first_blank);
  if (second == std::string_view::npos || work[second] == kEndMarker) {
    return Usage();
  }
  if (work.find(kBlank, second) != std::string_view::npos) return Usage();
  return Command{CommandAction::kConvert,
                 {std::string(work.substr(0, first_blank)),
                  std::string(work.substr(second))}};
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

FileNames PromptFileNames(LineSource& answers,
                          const std::function<void(std::string_view)>& write,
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

FileBlockSource::FileBlockSource(common::File& file)
    : file_(file), buffer_(kReadSize) {}

common::FileResult<std::span<const std::byte>> FileBlockSource::Next() {
  const auto got = file_.Read(buffer_);
  if (!got.ok()) return {{}, got.fault};
  return {std::span<const std::byte>(buffer_).first(got.value),
          common::FileFault::kNone};
}

RunOutcome ConvertFiles(BlockSource& input, common::File& output,
                        ReportBoard& board) {
  std::vector<std::byte> out_buffer(CsvOutputBound(kSliceSize));
  CsvScanState scan;
  RunOutcome outcome;
  auto fail = [&](RunFailure failure, common::FileFault fault) {
    input.Close();
    output.Close();
    outcome.failure = failure;
    outcome.fault = fault;
    outcome.lines = scan.records;
    return outcome;
  };
  auto write = [&](std::size_t size) {
    if (size == 0) return common::FileFault::kNone;
    return output.Write(std::span<const std::byte>(out_buffer).first(size));
  };

  while (!scan.end_of_data) {
    const auto block = input.Next();
    if (!block.ok()) return fail(RunFailure::kRead, block.fault);
    if (block.value.empty()) break;
    for (std::size_t at = 0; at < block.value.size() && !scan.end_of_data;
         at += kSliceSize) {
      const auto slice = block.value.subspan(
          at, std::min(kSliceSize, block.value.size() - at));
      if (const auto fault = write(ReadCsvRecord(scan, slice, out_buffer));
          fault != common::FileFault::kNone) {
        return fail(RunFailure::kWrite, fault);
      }
    }
    board.Progress(ProgressCount(scan.records));
  }
  const bool last_record_open = scan.record_open;
  if (const auto fault = write(FinishCsv(scan, out_buffer));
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

std::string FailureMessage(const RunOutcome& outcome, const FileNames& names) {
  const std::string in = Joined({"\"", names.input, "\""});
  const std::string out = Joined({"\"", names.output, "\""});
  const std::string_view reason = common::FaultText(outcome.fault);
  std::string text;
  switch (outcome.failure) {
    case RunFailure::kNone:
      return "";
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
    case RunFailure::kRead:
      text = Joined({"cannot read input file ", in, ": ", reason});
      break;
    case RunFailure::kWrite:
      text = Joined({"cannot write output file ", out, ": ", reason});
      break;
    case RunFailure::kCloseOutput:
      text = Joined({"cannot finish output file ", out, ": ", reason});
      break;
  }
  return Joined({"quarlen: ", text, "\n"});
}

int ExitStatus(const RunOutcome& outcome) { return outcome.ok() ? 0 : 1; }

}  // namespace quarlen

#include "quarlen/convert_run.h"

#include <algorithm>
#include <initializer_list>

#include "quarlen/csv_scanner.h"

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

std::vector<std::byte> SliceBuffer() {
  return std::vector<std::byte>(CsvOutputBound(kSliceSize));
}

namespace {

// How much of the output is whole lines: the bytes written, and where the
// last line end among them stands.
struct WrittenLines {
  std::uint64_t bytes = 0;
  std::uint64_t whole = 0;  // up to and with the last LF written

  void Add(std::span<const std::byte> written) {
    for (std::size_t i = written.size(); i > 0; --i) {
      if (written[i - 1] == std::byte{'\n'}) {
        whole = bytes + i;
        break;
      }
    }
    bytes += written.size();
  }
};

}  // namespace

RunOutcome ConvertFiles(BlockSource& input, common::File& output,
                        ReportBoard& board, std::span<std::byte> buffer,
                        std::uint64_t output_start) {
  CsvScanState scan;
  WrittenLines written;
  bool write_failed = false;
  RunOutcome outcome;
  auto fail = [&](RunFailure failure, common::FileFault fault) {
    input.Close();
    // A failed write may have put part of its bytes on disk, and a record
    // is written as it comes: a line cut short is cut off, so that no later
    // reader takes it for a whole record.
    if (write_failed || written.whole != written.bytes) {
      output.Truncate(output_start + written.whole);
    }
    output.Close();
    outcome.failure = failure;
    outcome.fault = fault;
    outcome.lines = scan.records;
    return outcome;
  };
  auto write = [&](std::size_t size) {
    if (size == 0) return common::FileFault::kNone;
    const auto bytes = std::span<const std::byte>(buffer).first(size);
    const common::FileFault fault = output.Write(bytes);
    if (fault == common::FileFault::kNone) {
      written.Add(bytes);
      return fault;
    }
    // The whole lines of a write that reached the disk in part are kept:
    // the file's size tells how far it got.
    write_failed = true;
    if (const auto on_disk = output.Size();
        on_disk.ok() && on_disk.value >= output_start + written.bytes) {
      written.Add(bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(
          on_disk.value - output_start - written.bytes, bytes.size()))));
    }
    return fault;
  };

  while (!scan.end_of_data) {
    const auto block = input.Next();
    if (!block.ok()) return fail(RunFailure::kRead, block.fault);
    if (block.value.empty()) break;
    for (std::size_t at = 0; at < block.value.size() && !scan.end_of_data;
         at += kSliceSize) {
      const auto slice = block.value.subspan(
          at, std::min(kSliceSize, block.value.size() - at));
      if (const auto fault = write(ReadCsvRecord(scan, slice, buffer));
          fault != common::FileFault::kNone) {
        return fail(RunFailure::kWrite, fault);
      }
    }
    board.Progress(ProgressCount(scan.records));
  }
  if (!scan.end_of_data && input.ChangedWhileRead()) {
    return fail(RunFailure::kInputChanged, common::FileFault::kNone);
  }
  const bool last_record_open = scan.record_open;
  if (const auto fault = write(FinishCsv(scan, buffer));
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

RunOutcome ConvertFiles(BlockSource& input, common::File& output,
                        ReportBoard& board) {
  std::vector<std::byte> buffer = SliceBuffer();
  return ConvertFiles(input, output, board, buffer);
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
    case RunFailure::kInputChanged:
      text = Joined({"cannot read input file ", in, ": input changed while it was read"});
      break;
    case RunFailure::kInputLocked:
      text = Joined({"input file ", in, " is being written by another program"});
      break;
    case RunFailure::kOutputLocked:
      text = Joined({"output file ", out, " is in use by another program"});
      break;
    case RunFailure::kNoMemory:
      text = "out of memory";
      break;
  }
  return Joined({"quarlen: ", text, "\n"});
}

int ExitStatus(const RunOutcome& outcome) { return outcome.ok() ? 0 : 1; }

}  // namespace quarlen

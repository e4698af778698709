#include "quarlen/convert_run.h"

#include <algorithm>
#include <initializer_list>

#include "common/end_of_data.h"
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
    // Cut before the echo, so that the screen shows the name really used: a 130-byte answer is
    // echoed and returned as its first 127 bytes.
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

// A core count of 0 or 1 gives one thread, as does a pipe on 8 cores; an ordinary file on 8 cores
// gives min(8, 2) = 2.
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

namespace {

constexpr std::byte kEndMark{common::kEndOfData};

// The input as the run reads it, noting where its latest reads began. Every
// block read takes one of the run's buffers until it is written, and no
// block behind the one that holds the mark is written, so the reading goes
// at most one block per buffer beyond the mark's: the mark lies in one of
// the last `buffers + 1` reads.
class MarkWatch : public BlockSource {
 public:
  MarkWatch(BlockSource& input, std::size_t buffers) : input_(input), starts_(buffers + 1) {}

  common::FileResult<std::size_t> Read(std::span<std::byte> buffer) override {
    const auto got = input_.Read(buffer);
    if (got.value > 0) {
      starts_[reads_++ % starts_.size()] = read_;
      read_ += got.value;
    }
    return got;
  }
  common::FileFault Close() override { return input_.Close(); }
  bool ChangedWhileRead() const override { return input_.ChangedWhileRead(); }
  std::optional<ReadAgain> ReadAgainFrom(std::uint64_t offset) override {
    return input_.ReadAgainFrom(offset);
  }

  // Where the oldest of the reads noted began.
  std::uint64_t WindowStart() const {
    return reads_ < starts_.size() ? 0 : starts_[reads_ % starts_.size()];
  }

 private:
  BlockSource& input_;
  std::vector<std::uint64_t> starts_;  // a ring of the latest reads' offsets
  std::uint64_t reads_ = 0;
  std::uint64_t read_ = 0;
};

// Reads `input` again from `from` on into `room`: the first mark there, and
// what follows it up to its first byte that is not a mark. Only what lies
// between is read, and the rest of the file only where its size is unknown.
std::optional<DataBehindMark> FindDataBehindMark(BlockSource& input, std::uint64_t from,
                                                 std::span<std::byte> room, bool& mark_seen) {
  const std::optional<ReadAgain> again = input.ReadAgainFrom(from);
  if (!again) return std::nullopt;
  std::optional<std::uint64_t> mark;  // counted from the source's first byte
  std::uint64_t at = from;            // of room's first byte
  for (;;) {
    const auto got = input.Read(room);
    if (!got.ok() || got.value == 0) break;
    const std::span<const std::byte> block = std::span<const std::byte>(room).first(got.value);
    auto look = block.begin();
    if (!mark) {
      look = std::find(block.begin(), block.end(), kEndMark);
      if (look == block.end()) {
        at += got.value;
        continue;
      }
      mark = at + static_cast<std::uint64_t>(look - block.begin());
      ++look;
    }
    if (std::find_if(look, block.end(), [](std::byte b) { return b != kEndMark; }) == block.end()) {
      at += got.value;
      continue;
    }
    const std::uint64_t mark_at = again->begun_at + *mark;
    std::uint64_t behind = at + got.value - *mark - 1;  // seen so far
    if (again->file_size && *again->file_size >= mark_at + 1 + behind) {
      behind = *again->file_size - mark_at - 1;
    } else {
      for (common::FileResult<std::size_t> more;
           (more = input.Read(room)).ok() && more.value > 0;) {
        behind += more.value;
      }
    }
    mark_seen = true;
    return DataBehindMark{mark_at, behind};
  }
  mark_seen = mark.has_value();
  return std::nullopt;
}

// The look behind the mark that ended the data: from the window of the
// latest reads, or, should no mark be found there, from the first byte.
std::optional<DataBehindMark> LookBehindMark(MarkWatch& input, std::span<std::byte> room) {
  bool mark_seen = false;
  std::optional<DataBehindMark> found =
      FindDataBehindMark(input, input.WindowStart(), room, mark_seen);
  if (!mark_seen && input.WindowStart() != 0) {
    found = FindDataBehindMark(input, 0, room, mark_seen);
  }
  return found;
}

}  // namespace

RunOutcome ConvertFiles(BlockSource& source, common::File& output, ReportBoard& board,
                        ConversionBuffers& buffers, std::optional<std::uint64_t> output_start) {
  MarkWatch input(source, buffers.blocks.size());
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
  const bool ended_at_mark = scan.end_of_data;
  if (!ended_at_mark && input.ChangedWhileRead()) {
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

  // Only a run that a mark ended reads on, and only the blocks about it.
  if (ended_at_mark) outcome.behind_mark = LookBehindMark(input, buffers.blocks.front().input);
  input.Close();  // a failing close of the input loses nothing
  if (const auto fault = output.Close(); fault != common::FileFault::kNone) {
    outcome.behind_mark.reset();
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
  // There is no default case, so a compiler can warn when a new RunFailure lacks its text; without
  // one the message would be just the program name.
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

std::string BehindMarkNote(const RunOutcome& outcome, const FileNames& names) {
  if (!outcome.ok() || !outcome.behind_mark) return "";
  return Joined({"quarlen: input file \"", names.input, "\": the end mark (byte 26) at offset ",
                 std::to_string(outcome.behind_mark->mark_at), " ends the data; ",
                 std::to_string(outcome.behind_mark->bytes_behind),
                 " bytes behind it were not converted\n"});
}

int ExitStatus(const RunOutcome& outcome) { return outcome.ok() ? 0 : 1; }

}  // namespace quarlen

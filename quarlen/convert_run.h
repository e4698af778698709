#pragma once
// The conversion run of quarlen: the two file names from the command line
// or from two questions, the usage text, the conversion loop with its
// progress and final reports, and the messages of a failed run.
//
// Everything here is free of the operating system: files come in as
// common::File, answers as a LineSource, reports go to a ReportBoard.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"

namespace quarlen {

struct FileNames {
  std::string input;
  std::string output;
  bool operator==(const FileNames&) const = default;
};

enum class CommandAction {
  kPrompt,   // no names given: ask for them
  kConvert,  // both names given
  kUsage,    // anything else: show the usage text
};

struct Command {
  CommandAction action = CommandAction::kPrompt;
  FileNames names;  // with kConvert
  bool operator==(const Command&) const = default;
};

// Decides from the program's arguments (argv[1] onwards), each word whole
// as the shell hands it over (blanks, tabs and quotes inside a word are
// part of the name): none gives kPrompt; exactly two give kConvert with the
// first as the input name and the second as the output name; any other
// number gives kUsage.
Command ParseCommandLine(std::span<const char* const> arguments);

// The name that stands for a standard stream: standard input as the input
// name, standard output as the output name.
inline constexpr std::string_view kStandardStream = "-";

// The usage text: three lines, each ended by CR LF.
std::string_view UsageText();
inline constexpr int kUsageExitStatus = 2;

// Writes the usage text through `write` and returns the exit status that
// goes with it (kUsageExitStatus); nothing has been opened or hidden yet.
int ShowUsage(const std::function<void(std::string_view)>& write);

// Where the answers to the questions come from.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its line end (CR, LF or CR LF); nullopt at the
  // end of the input.
  virtual std::optional<std::string> ReadLine() = 0;
};

// An answer keeps at most this many characters; the rest of its line is
// dropped.
inline constexpr std::size_t kMaxAnswerLength = 127;

// Asks for the input and the output name, each question on its own line
// (written through `write`, ended by CR LF) and each answer read from
// `answers` as typed: blanks and letter case kept, an empty answer an empty
// name, the end of the input an empty name. With `echo_answers` (the
// answers do not come from a terminal, which would show them) each answer
// is written back followed by CR LF, so that the screen reads the same.
FileNames PromptFileNames(LineSource& answers, const std::function<void(std::string_view)>& write,
                          bool echo_answers);

// The report texts: a blank, the count, and " records processed " or
// " records processed - End of File. ".
std::string ProgressReport(std::uint64_t count);
std::string FinalReport(std::uint64_t lines);

// The count that the progress reports have reached after `passes` passes
// of the record loop: the latest multiple of ten (0: no report yet). A run
// makes one pass per line written and, when the data ends with no record
// open, one more pass that meets the end and writes nothing; so a file of
// nine lines reaches 10 just before the final report shows 9.
constexpr std::uint64_t ProgressCount(std::uint64_t passes) { return passes / 10 * 10; }

// Where the reports are shown.
class ReportBoard {
 public:
  virtual ~ReportBoard() = default;
  // The progress reached so far (see ProgressCount); called after every
  // block of input, so a board may skip painting to keep a bounded rate.
  virtual void Progress(std::uint64_t count) = 0;
  // The final report, shown exactly.
  virtual void Final(std::uint64_t lines) = 0;
  // The run is over, after the final report or a failure: a board that has
  // shown a report moves the cursor to the start of the next line, so that
  // what comes next (a message, the shell's prompt) leaves the report
  // standing. Later calls do nothing.
  virtual void End() {}
};

enum class RunFailure {
  kNone,
  kOpenInput,     // the input cannot be opened
  kSameFile,      // the output name denotes the input file
  kCreateOutput,  // the output cannot be created
  kRead,          // reading the input failed
  kWrite,         // writing the output failed or was cut short
  kCloseOutput,   // the output could not be closed: its last bytes may be lost
  kInputChanged,  // the input was cut shorter by another program while read
  kInputLocked,   // another program holds a lock on the input for writing
  kOutputLocked,  // another program holds a lock on the output
  kNoMemory,      // memory ran out
};

// An end mark (SUB) that ended the data with more data behind it: a file
// joined from two, say, of which only the first was converted.
struct DataBehindMark {
  std::uint64_t mark_at = 0;       // the mark's offset in the input file
  std::uint64_t bytes_behind = 0;  // the file's bytes after the mark
  bool operator==(const DataBehindMark&) const = default;
};

struct RunOutcome {
  RunFailure failure = RunFailure::kNone;
  common::FileFault fault = common::FileFault::kNone;
  std::uint64_t lines = 0;  // lines written
  // After a run that went well: data left behind the mark that ended it,
  // where the input can be read again to tell (an ordinary file).
  std::optional<DataBehindMark> behind_mark = std::nullopt;
  bool ok() const { return failure == RunFailure::kNone; }
};

// Where a source that can be read again stands in its file.
struct ReadAgain {
  std::uint64_t begun_at = 0;              // the file offset of its first byte read
  std::optional<std::uint64_t> file_size;  // where the system knows it
};

// Where the input comes from: its bytes, read into the caller's buffer.
// Reads may come from another thread than the one that opened the source,
// one at a time.
class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // Reads up to buffer.size() bytes into `buffer`; 0 bytes read is the end.
  virtual common::FileResult<std::size_t> Read(std::span<std::byte> buffer) = 0;
  // Closes the input; later calls do nothing.
  virtual common::FileFault Close() = 0;
  // True when, at the end, the input is known to have been cut shorter
  // while it was read (another program truncated it): what was read is not
  // the file.
  virtual bool ChangedWhileRead() const { return false; }
  // For the look behind the mark that ended the data, once the run's reads
  // are over: the reads after this begin again `offset` bytes after the
  // first byte the source read. nullopt for an input that cannot be read
  // again (a pipe, a terminal: what follows the mark is never read).
  virtual std::optional<ReadAgain> ReadAgainFrom(std::uint64_t /*offset*/) { return std::nullopt; }
};

// Input is read in blocks of this size.
inline constexpr std::size_t kReadSize = std::size_t{512} << 10;

// How a run moves its blocks: with one thread, each block is read, scanned
// and written before the next is read; with more, worker threads
// (common/worker_thread.h) read the blocks in turn and scan them side by
// side, and this thread writes them in the order of the file, so that the
// writing overlaps the reading and the scans of the next blocks.
struct RunShape {
  unsigned threads = 1;                // 1 to kMaxRunThreads, this one included
  std::size_t block_size = kReadSize;  // bytes read at a time, at least 1
};
inline constexpr unsigned kMaxRunThreads = 4;

// The threads of a run on a machine that gives the process `cores`
// processors: one for an input that is not an ordinary file (a pipe, a
// terminal: such an input comes no faster than its writer, and the run
// stays as it always was), else as many as there are cores, up to
// kMaxRunThreads.
unsigned RunThreads(bool ordinary_input, unsigned cores);

// Blocks in flight on `threads` threads: one being read and scanned by
// each worker, one being written, and two more converted and waiting to be
// written, so that a worker slowed down for a moment holds nobody up.
constexpr std::size_t BlocksInFlight(unsigned threads) { return threads < 2 ? 1 : threads + 2; }

// Room for bytes that are written before they are read, taken without
// filling it: its pages then come to the threads that first write them,
// side by side, and the room a block's output does not need is never
// touched: a short run is spared most of its page faults.
template <typename T>
struct UnfilledAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
};
using UnfilledBytes = std::vector<std::byte, UnfilledAllocator<std::byte>>;

// The room of a run: the blocks read and their converted output. Taken
// before the output is opened, so that a run short of memory ends before an
// existing output is emptied.
struct ConversionBuffers {
  struct Block {
    UnfilledBytes input;   // shape.block_size bytes
    UnfilledBytes output;  // CsvOutputBound(shape.block_size) bytes and CsvOutputBound(0)
  };
  RunShape shape;
  std::vector<Block> blocks;  // one per block in flight
};
ConversionBuffers MakeConversionBuffers(RunShape shape);

// Converts `input` to `output` (see quarlen/csv_scanner.h) in blocks of
// buffers.shape.block_size bytes, one output write per block, reports the
// progress after every block written (the count of what has been written),
// closes both files, and makes the final report when all went well. On a
// failure it stops at once and makes no final report; the output then holds
// whole lines only: it is cut back (Truncate) to the end of the last line
// written, `output_start` being where the run's output begins in the file
// (0 for a file created afresh; nullopt for a file opened for appending:
// its size at the first write). A file that cannot be cut (a pipe, a
// device) keeps what reached it. The bytes written are the same for every
// shape; with more than one thread the input and the output are each used
// by one thread at a time, and the board only by the calling thread, which
// does all the writing. When a mark ended the data, the input is read again
// from the mark's block on (ReadAgainFrom), up to the first byte behind the
// mark that is not a mark itself, to fill in `behind_mark`.
RunOutcome ConvertFiles(BlockSource& input, common::File& output, ReportBoard& board,
                        ConversionBuffers& buffers, std::optional<std::uint64_t> output_start = 0);

// The message for a failed run, one line ended by LF, naming the file and
// the system's reason.
std::string FailureMessage(const RunOutcome& outcome, const FileNames& names);

// The note for a run that went well and left data behind its end mark, one
// line ended by LF naming the input, the mark's offset and the bytes behind
// it; empty for any other run.
std::string BehindMarkNote(const RunOutcome& outcome, const FileNames& names);

// 0 for a run that went well, 1 for a failure. A note of data behind the
// end mark leaves it 0: the output holds what the data holds by its rules.
int ExitStatus(const RunOutcome& outcome);

}  // namespace quarlen

/*
 * Follows a run from its command line to its exit status: words become a Command, missing names
 * are asked for, CSV records become tab-separated lines with reports on the way, and failures
 * become messages. The conversion tests pass ConvertInShape a FileBlockSource over an in-memory or
 * fake file, then look at the bytes written, the reports a RecordingBoard noted and the
 * RunOutcome. Tests of reports and failures repeat over several thread counts, since the threads
 * must not change what the user gets. Faults are set on the fake file system by file name before
 * the run starts.
 */
#include "quarlen/convert_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "tests/support/fake_file_system.h"
#include "tests/support/quarlen_runs.h"

namespace quarlen {

// Commands in test failures.
void PrintTo(const Command& c, std::ostream* os) {
  *os << (c.action == CommandAction::kPrompt    ? "prompt"
          : c.action == CommandAction::kConvert ? "convert"
                                                : "usage")
      << " [" << testing::PrintToString(c.names.input) << ", "
      << testing::PrintToString(c.names.output) << "]";
}

namespace {

using common::FileFault;
using common::OpenMode;
using quarlen_testing::ConvertInShape;
using quarlen_testing::FileBlockSource;

// Macros and not constants, because the compiler joins only adjacent string literals, as in "x" CR
// LF "y".
#define CR "\r"
#define LF "\n"

Command Convert(std::string in, std::string out) {
  return Command{CommandAction::kConvert, {std::move(in), std::move(out)}};
}
const Command kPrompt{CommandAction::kPrompt, {}};
const Command kUsage{CommandAction::kUsage, {}};

// The number of words alone picks the action: none prompts, two convert, any other number here
// gives the usage. What the words hold plays no part, so two empty words still convert, and one
// word with a blank inside is not split into two names.
TEST(CommandLineTest, Table) {
  const struct {
    const char* name;
    std::vector<const char*> words;
    Command want;
  } kCases[] = {
      {"none", {}, kPrompt},
      {"two names", {"in.csv", "out.txt"}, Convert("in.csv", "out.txt")},
      {"a name with a blank stays one word",
       {"my quotes.csv", "out.txt"},
       Convert("my quotes.csv", "out.txt")},
      {"blanks, tabs and quotes are part of the names",
       {" in.csv", "\"o\tut\" "},
       Convert(" in.csv", "\"o\tut\" ")},
      {"letters keep their case", {"In.CSV", "OUT.txt"}, Convert("In.CSV", "OUT.txt")},
      {"the standard streams", {"-", "-"}, Convert("-", "-")},
      {"two empty words are two names", {"", ""}, Convert("", "")},
      {"one name", {"in.csv"}, kUsage},
      {"two names in one word", {"in.csv out.txt"}, kUsage},
      {"three names", {"in.csv", "out.txt", "more.txt"}, kUsage},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, ParseCommandLine(c.words));
  }
}

TEST(UsageTest, ThreeLines) {
  EXPECT_EQ("Must have 0 or 2 parameters -" CR LF "0 will give prompts:" CR LF
            "for 2, give input file, output file" CR LF,
            UsageText());
  std::string shown;
  // The 2 is apart from the 0 and 1 that ExitStatus gives for finished and failed runs. The text
  // is gathered with +=, so it may come in one piece or several.
  EXPECT_EQ(2, ShowUsage([&](std::string_view s) { shown += s; }));
  EXPECT_EQ(UsageText(), shown);
}

// Gives the answers in order, then nullopt for the end of input. An empty string is still an
// answer, so a test can tell an empty line from no line at all.
class ScriptedLines : public LineSource {
 public:
  explicit ScriptedLines(std::deque<std::string> lines) : lines_(std::move(lines)) {}
  std::optional<std::string> ReadLine() override {
    if (lines_.empty()) return std::nullopt;
    std::string line = lines_.front();
    lines_.pop_front();
    return line;
  }

 private:
  std::deque<std::string> lines_;
};

TEST(PromptTest, QuestionsAndAnswersAsTyped) {
  // The blanks at both ends and the capitals must come through unchanged, as they may be part of a
  // file's name.
  ScriptedLines answers({" My Data.csv ", "OUT.TXT"});
  std::string shown;
  const FileNames names = PromptFileNames(
      answers, [&](std::string_view s) { shown += s; }, /*echo_answers=*/false);
  EXPECT_EQ((FileNames{" My Data.csv ", "OUT.TXT"}), names);
  // The terminal shows the answers itself, each on the line below.
  EXPECT_EQ("Name of CSV file to be converted?" CR LF "Name of tab-separated file to create?" CR LF,
            shown);
}

TEST(PromptTest, AnswersNotFromATerminalAreWrittenBack) {
  // The empty second answer is written back as a bare CR LF, which is why the expected text ends
  // in two of them.
  ScriptedLines answers({"in.csv", ""});
  std::string shown;
  const FileNames names = PromptFileNames(
      answers, [&](std::string_view s) { shown += s; }, true);
  EXPECT_EQ((FileNames{"in.csv", ""}), names);
  EXPECT_EQ("Name of CSV file to be converted?" CR LF "in.csv" CR LF
            "Name of tab-separated file to create?" CR LF CR LF,
            shown);
}

TEST(PromptTest, LongAnswerKeeps127CharactersAndEndOfInputGivesEmpty) {
  const std::string long_answer = std::string(127, 'a') + "bcd";
  // One answer of 130 characters for two questions. The first name keeps 127 and drops "bcd",
  // which must not spill over into the second name; the second question meets the end of input and
  // gets an empty name.
  ScriptedLines answers({long_answer});
  const FileNames names = PromptFileNames(
      answers, [](std::string_view) {}, false);
  EXPECT_EQ(std::string(127, 'a'), names.input);
  EXPECT_EQ("", names.output);
}

// The blanks at either end belong to the texts. The largest count is 4 above 2^32, so a count cut
// to 32 bits would show as 4.
TEST(ReportTest, Texts) {
  EXPECT_EQ(" 10 records processed ", ProgressReport(10));
  EXPECT_EQ(" 9 records processed - End of File. ", FinalReport(9));
  EXPECT_EQ(" 0 records processed - End of File. ", FinalReport(0));
  // The count does not stop at 32 bits.
  EXPECT_EQ(" 4294967300 records processed ", ProgressReport(4294967300ULL));
}

// Notes each report that a screen would show if painted at once.
class RecordingBoard : public ReportBoard {
 public:
  void Progress(std::uint64_t count) override {
    // A count of zero and a repeat of the report last noted change nothing on a screen, so neither
    // is noted. An empty list after a run therefore means that no count above zero and no final
    // report came.
    if (count != 0 && (shown.empty() || shown.back() != ProgressReport(count))) {
      shown.push_back(ProgressReport(count));
    }
  }
  void Final(std::uint64_t lines) override { shown.push_back(FinalReport(lines)); }
  std::vector<std::string> shown;
};

// Lines such as "r1,x": 6 bytes each with CR LF up to the ninth, 7 from the tenth, so Lines(9) is
// 54 bytes. The byte limits in the failure tests rest on these lengths. Without last_line_ended
// only the last CR LF is left off.
std::string Lines(int n, bool last_line_ended = true) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    s += "r" + std::to_string(i) + ",x";
    if (i < n || last_line_ended) s += CR LF;
  }
  return s;
}

// Reads of a byte, a few bytes and a whole block, with the writing on this
// thread alone and beside a worker thread: the reports count what has been
// written, so they are the same either way.
const struct {
  std::size_t step;
  unsigned threads;
} kStepsAndThreads[] = {{1, 1}, {3, 1}, {kReadSize, 1}, {1, 2}, {3, 2}, {kReadSize, 2}};

// A report is due at each tenth pass. Ten ended lines take eleven passes, the last meeting only
// the end, so 10 shows once as progress and once as final. Nine lines with the last unended take
// nine passes, so no progress report falls due.
TEST(ConvertTest, ReportsForNineTenAndTwentyFiveLines) {
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> want;
  } kCases[] = {
      // The tenth pass meets the end: 10 shows, and at once the final 9.
      {"9 lines", Lines(9), {" 10 records processed ", " 9 records processed - End of File. "}},
      {"10 lines", Lines(10), {" 10 records processed ", " 10 records processed - End of File. "}},
      {"25 lines",
       Lines(25),
       {" 10 records processed ", " 20 records processed ",
        " 25 records processed - End of File. "}},
      // The last line has no line end: its pass writes it and meets the end.
      {"9 lines, the last unended", Lines(9, false), {" 9 records processed - End of File. "}},
      {"10 lines, the last unended",
       Lines(10, false),
       {" 10 records processed ", " 10 records processed - End of File. "}},
      {"empty", "", {" 0 records processed - End of File. "}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const auto& [step, threads] : kStepsAndThreads) {
      SCOPED_TRACE(testing::Message() << "reads of " << step << ", " << threads << " threads");
      testing_support::MemoryFile input(c.input, step);
      FileBlockSource blocks(input);
      testing_support::MemoryFile output;
      RecordingBoard board;
      const RunOutcome outcome = ConvertInShape(blocks, output, board, {threads});
      ASSERT_TRUE(outcome.ok());
      // A read of one byte brings at most one line end, so no tenth count can be passed over and
      // the whole list must match.
      if (step == 1) {
        EXPECT_EQ(c.want, board.shown);
      } else {
        // Read in larger pieces, reports in between may not show; the final
        // one always does.
        EXPECT_EQ(c.want.back(), board.shown.back());
      }
      // Nothing in the test closes the files, so the run must have closed both itself.
      EXPECT_TRUE(input.closed());
      EXPECT_TRUE(output.closed());
    }
  }
}

TEST(ConvertTest, WritesOneLinePerRecordAndEmptiesNothingElse) {
  // Three things at once: the comma inside quotes stays while the one between fields becomes a
  // tab, the quotes go, and the empty line, ended by a lone LF, gives no record, so the count is 2
  // and not 3.
  testing_support::MemoryFile input("\"Smith, John\",42" CR LF LF "x,\"y\"" CR LF);
  FileBlockSource blocks(input);
  testing_support::MemoryFile output;
  RecordingBoard board;
  const RunOutcome outcome = ConvertInShape(blocks, output, board);
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(2u, outcome.lines);
  EXPECT_EQ("Smith, John\t42" CR LF "x\ty" CR LF, output.contents());
  EXPECT_EQ(0, ExitStatus(outcome));
}

// Each case with each thread count of a run.
template <typename Case, std::size_t N>
std::vector<std::pair<Case, unsigned>> WithEachThreadCount(const Case (&cases)[N]) {
  // One flat list of copies, so that a test needs a single loop: three cases give three times
  // kMaxRunThreads entries, a case's thread counts side by side.
  std::vector<std::pair<Case, unsigned>> all;
  for (const Case& c : cases) {
    for (unsigned threads = 1; threads <= kMaxRunThreads; ++threads) all.emplace_back(c, threads);
  }
  return all;
}

// Holds the file system and the board outside Run, so both can still be looked at once the run is
// over. Set the input and the faults first, and use a new one for each run, since the board keeps
// its reports and the files their contents.
struct FailingRun {
  testing_support::FakeFileSystem fs;
  RecordingBoard board;
  RunOutcome Run(unsigned threads) {
    auto in = fs.Open("in.csv", OpenMode::kRead);
    auto out = fs.Open("out.txt", OpenMode::kCreate);
    // EXPECT and not ASSERT, because ASSERT returns without a value and Run has to return an
    // outcome.
    EXPECT_TRUE(in.ok() && out.ok());
    FileBlockSource blocks(*in.value);
    return ConvertInShape(blocks, *out.value, board, {threads});
  }
};

TEST(ConvertTest, FullDiskStopsTheRunWithoutTheFinalReport) {
  for (unsigned threads = 1; threads <= kMaxRunThreads; ++threads) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    FailingRun run;
    run.fs.SetFile("in.csv", Lines(25));
    // The tenth line ends at byte 9 * 6 + 7 = 61 of the output, past the 40 that fit, so not even
    // the first progress report may show: reports count lines written, not lines read.
    run.fs.FailWritesAfter("out.txt", 40);
    const RunOutcome outcome = run.Run(threads);
    EXPECT_EQ(RunFailure::kWrite, outcome.failure);
    EXPECT_EQ(FileFault::kNoSpace, outcome.fault);
    EXPECT_TRUE(run.board.shown.empty());
    EXPECT_EQ(0, run.fs.open_files());
    EXPECT_EQ(1, ExitStatus(outcome));
    EXPECT_EQ("quarlen: cannot write output file \"out.txt\": No space left on device\n",
              FailureMessage(outcome, {"in.csv", "out.txt"}));
  }
}

// Whatever stops a run, the output ends at a line end: a write that reached
// the disk in part, and a record written as it came, are cut off.
TEST(ConvertTest, AFailureLeavesWholeLinesOnly) {
  // Lines one to nine take 6 bytes each. With 32 bytes written, five lines (30) stay and "r6" is
  // cut off. With 40, six lines (36) stay and the unended seventh goes. With 15 bytes read, two
  // lines (12) are whole and the third, begun with "r3,", leaves nothing.
  const struct {
    const char* name;
    std::uint64_t writes_fail_after;  // 0: no write fails
    std::uint64_t reads_fail_after;   // 0: no read fails
    RunFailure want_failure;
    std::string want_output;
  } kCases[] = {
      // Blocks of 20 bytes: "r1,x" CR LF "r2,x" CR LF "r3,x" CR LF "r4"...
      {"a short write inside the sixth line", 32, 0, RunFailure::kWrite,
       "r1\tx" CR LF "r2\tx" CR LF "r3\tx" CR LF "r4\tx" CR LF "r5\tx" CR LF},
      {"the disk full at a block's end", 40, 0, RunFailure::kWrite,
       "r1\tx" CR LF "r2\tx" CR LF "r3\tx" CR LF "r4\tx" CR LF "r5\tx" CR LF "r6\tx" CR LF},
      {"a read failing inside the third record", 0, 15, RunFailure::kRead,
       "r1\tx" CR LF "r2\tx" CR LF},
  };
  for (const auto& [c, threads] : WithEachThreadCount(kCases)) {
    SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
    testing_support::FakeFileSystem fs;
    fs.SetFile("in.csv", Lines(25));
    if (c.writes_fail_after != 0) fs.FailWritesAfter("out.txt", c.writes_fail_after);
    if (c.reads_fail_after != 0) {
      fs.FailReadsAfter("in.csv", c.reads_fail_after, FileFault::kIoError);
    }
    auto in = fs.Open("in.csv", OpenMode::kRead);
    auto out = fs.Open("out.txt", OpenMode::kCreate);
    ASSERT_TRUE(in.ok() && out.ok());
    // Hands the same input out 20 bytes at a time, so that the write failures fall in a later
    // block. It has no read fault set, so the read case must use the fake file system's own file.
    testing_support::MemoryFile trickle(*fs.Contents("in.csv"), 20);
    FileBlockSource blocks(c.reads_fail_after != 0 ? *in.value : trickle);
    RecordingBoard board;
    const RunOutcome outcome = ConvertInShape(blocks, *out.value, board, {threads});
    EXPECT_EQ(c.want_failure, outcome.failure);
    EXPECT_EQ(std::optional<std::string>(c.want_output), fs.Contents("out.txt"));
  }
}

TEST(ConvertTest, ReadAndCloseFailuresStopTheRun) {
  for (unsigned threads = 1; threads <= kMaxRunThreads; ++threads) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    {
      FailingRun run;
      run.fs.SetFile("in.csv", Lines(25));
      // Fails from the first byte on, so the run has nothing to convert and nothing to report.
      run.fs.FailReadsAfter("in.csv", 0, FileFault::kIoError);
      const RunOutcome outcome = run.Run(threads);
      EXPECT_EQ(RunFailure::kRead, outcome.failure);
      EXPECT_EQ(FileFault::kIoError, outcome.fault);
      EXPECT_TRUE(run.board.shown.empty());
      EXPECT_EQ(0, run.fs.open_files());
    }
    {
      FailingRun run;
      run.fs.SetFile("in.csv", Lines(3));
      // All the writes succeed and only the close fails. Three lines are too few for a progress
      // report, so an empty board shows that the final report waits for the close: until then the
      // output may not be whole.
      run.fs.FailClose("out.txt", FileFault::kNoSpace);
      const RunOutcome outcome = run.Run(threads);
      EXPECT_EQ(RunFailure::kCloseOutput, outcome.failure);
      EXPECT_TRUE(run.board.shown.empty());
    }
  }
}

// Open and create failures end in the fault's own words. A same file, a changed input and a lack
// of memory carry kNone, so their text comes from the failure alone, and the last of these names
// no file.
TEST(ConvertTest, FailureMessagesNameTheFileAndTheReason) {
  const FileNames names{"in.csv", "out.txt"};
  EXPECT_EQ("quarlen: cannot open input file \"in.csv\": No such file or directory\n",
            FailureMessage({RunFailure::kOpenInput, FileFault::kNotFound, 0}, names));
  EXPECT_EQ("quarlen: cannot create output file \"out.txt\": Permission denied\n",
            FailureMessage({RunFailure::kCreateOutput, FileFault::kAccessDenied, 0}, names));
  EXPECT_EQ(
      "quarlen: input file \"in.csv\" and output file \"out.txt\" are the same "
      "file: creating the output would empty the input\n",
      FailureMessage({RunFailure::kSameFile, FileFault::kNone, 0}, names));
  EXPECT_EQ("quarlen: cannot read input file \"in.csv\": input changed while it was read\n",
            FailureMessage({RunFailure::kInputChanged, FileFault::kNone, 0}, names));
  EXPECT_EQ("quarlen: output file \"out.txt\" is in use by another program\n",
            FailureMessage({RunFailure::kOutputLocked, FileFault::kLocked, 0}, names));
  EXPECT_EQ("quarlen: out of memory\n",
            FailureMessage({RunFailure::kNoMemory, FileFault::kNone, 0}, names));
}

}  // namespace
}  // namespace quarlen

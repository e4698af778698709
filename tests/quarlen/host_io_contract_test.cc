// quarlen's host I/O contract, run against each host's implementation
// (tests/quarlen/host_io_contract.h).

#include "tests/quarlen/host_io_contract.h"

#include <algorithm>
#include <filesystem>

#include "tests/support/csv_reference.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/quarlen_conversion.h"
#include "tests/support/quarlen_runs.h"

namespace quarlen_testing {
namespace {

using common::FileFault;
using quarlen::ConvertOpened;
using quarlen::kReadSize;
using quarlen::OpenConversionFiles;
using quarlen::OpenedFiles;
using quarlen::ReportBoard;
using quarlen::RunFailure;
using quarlen::RunOutcome;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

class NoBoard : public ReportBoard {
 public:
  void Progress(std::uint64_t) override {}
  void Final(std::uint64_t lines) override { final_lines = lines; }
  std::optional<std::uint64_t> final_lines;
};

// A disk that fills up after `room` bytes of the run: the write that meets
// it puts what fits and fails.
class FillsUp : public testing_support::ForwardingFile {
 public:
  FillsUp(std::unique_ptr<common::File> inner, std::size_t room)
      : ForwardingFile(std::move(inner)), room_(room) {}
  FileFault Write(std::span<const std::byte> bytes) override {
    const std::size_t fits = std::min(room_, bytes.size());
    room_ -= fits;
    if (const FileFault fault = inner().Write(bytes.first(fits)); fault != FileFault::kNone) {
      return fault;
    }
    return fits == bytes.size() ? FileFault::kNone : FileFault::kNoSpace;
  }

 private:
  std::size_t room_;
};

TEST_P(HostIoContractTest, AMissingInputLeavesTheOutputAlone) {
  TempDir dir;
  WriteFile(dir / "out.txt", "keep me\r\n");
  for (const std::string& input : {dir / "missing.csv", std::string()}) {
    SCOPED_TRACE("input \"" + input + "\"");
    const OpenedFiles files = OpenConversionFiles({input, dir / "out.txt"});
    EXPECT_EQ(RunFailure::kOpenInput, files.outcome.failure);
    EXPECT_EQ(FileFault::kNotFound, files.outcome.fault);
    EXPECT_EQ(nullptr, files.output);
    EXPECT_EQ("keep me\r\n", ReadFile(dir / "out.txt"));
  }
  // Nor is a missing output created.
  const OpenedFiles again = OpenConversionFiles({dir / "missing.csv", dir / "new.txt"});
  EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
}

TEST_P(HostIoContractTest, AnOutputThatCannotBeCreated) {
  TempDir dir;
  WriteFile(dir / "in.csv", "a,b\r\n");
  const OpenedFiles files = OpenConversionFiles({dir / "in.csv", dir / "no/such/out.txt"});
  EXPECT_EQ(RunFailure::kCreateOutput, files.outcome.failure);
  EXPECT_EQ(rig().MissingFolderFault(), files.outcome.fault);
}

// The output is never the input, whatever the file's kind and however it is
// named; the names are compared before either file is opened, so a name of
// the input that another program holds is the same file too, not a lock.
TEST_P(HostIoContractTest, TheInputUnderAnotherNameIsRefused) {
  TempDir dir;
  WriteFile(dir / "in.csv", "a,b\r\n");
  const std::vector<quarlen::FileNames> cases = rig().NamesOfOneFile(dir);
  ASSERT_FALSE(cases.empty());
  for (const quarlen::FileNames& names : cases) {
    SCOPED_TRACE(names.input + " as " + names.output);
    const OpenedFiles files = OpenConversionFiles(names);
    EXPECT_EQ(RunFailure::kSameFile, files.outcome.failure);
    EXPECT_EQ(nullptr, files.output);
    EXPECT_EQ("a,b\r\n", ReadFile(dir / "in.csv"));
  }
  const std::unique_ptr<Holding> writer = rig().Hold(dir / "in.csv", true);
  EXPECT_EQ(RunFailure::kSameFile,
            OpenConversionFiles({dir / "in.csv", cases.front().output}).outcome.failure);
}

// Another program that holds either file refuses the run before anything
// is written: the output keeps what it held.
TEST_P(HostIoContractTest, AFileInUseByAnotherProgramIsRefused) {
  TempDir dir;
  WriteFile(dir / "in.csv", "a,b\r\n");
  WriteFile(dir / "out.txt", "old\r\n");
  const struct {
    const char* file;
    bool writing;
    RunFailure want;
  } kCases[] = {
      {"in.csv", true, RunFailure::kInputLocked},
      {"out.txt", false, RunFailure::kOutputLocked},
      {"out.txt", true, RunFailure::kOutputLocked},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + (c.writing ? " written" : " read"));
    const std::unique_ptr<Holding> held = rig().Hold(dir / c.file, c.writing);
    const OpenedFiles files = OpenConversionFiles({dir / "in.csv", dir / "out.txt"});
    EXPECT_EQ(c.want, files.outcome.failure);
    EXPECT_EQ(FileFault::kLocked, files.outcome.fault);
    EXPECT_EQ(nullptr, files.output);
    EXPECT_EQ("old\r\n", ReadFile(dir / "out.txt"));
  }
  // Readers share: another reader of the input does not stop the run.
  const std::unique_ptr<Holding> reader = rig().Hold(dir / "in.csv", false);
  OpenedFiles files = OpenConversionFiles({dir / "in.csv", dir / "out.txt"});
  EXPECT_TRUE(files.outcome.ok());
  // While the run has the output open, another run is refused it.
  EXPECT_EQ(RunFailure::kOutputLocked,
            OpenConversionFiles({dir / "in.csv", dir / "out.txt"}).outcome.failure);
}

TEST_P(HostIoContractTest, AnExistingOutputIsEmptiedAndWrittenAfresh) {
  TempDir dir;
  WriteFile(dir / "in.csv", "a,b\r\n");
  WriteFile(dir / "out.txt", "a much longer old content\r\n");
  OpenedFiles files = OpenConversionFiles({dir / "in.csv", dir / "out.txt"});
  ASSERT_TRUE(files.outcome.ok());
  NoBoard board;
  const RunOutcome outcome = ConvertInShape(*files.input, *files.output, board);
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(std::optional<std::uint64_t>(1), board.final_lines);
  EXPECT_EQ("a\tb\r\n", ReadFile(dir / "out.txt"));
}

TEST_P(HostIoContractTest, AFileOfSeveralBlocksAndAPipeGiveTheSameLines) {
  const std::string input = RecordsOfEveryLength(9 * kReadSize + 12345);
  const Converted want = ReferenceConvert(input);
  TempDir dir;
  WriteFile(dir / "in.csv", input);
  testing_support::ExpectConvertedLikeTheModel({dir / "in.csv", dir / "out.txt"}, dir / "out.txt",
                                               want, "a file");
  const std::unique_ptr<FedPipe> pipe = rig().PipeFeeding(input);
  OpenedFiles files = OpenConversionFiles({pipe->name(), dir / "piped.txt"});
  ASSERT_TRUE(files.outcome.ok());
  EXPECT_EQ(1u, files.buffers.shape.threads);  // a pipe is read as it comes
  NoBoard board;
  const RunOutcome outcome = ConvertOpened(files, board);
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(want.lines, outcome.lines);
  EXPECT_TRUE(want.output == ReadFile(dir / "piped.txt")) << "piped input differs";
}

// The mark that ended the data is found again wherever it lies among the
// blocks, in every shape of the run: in the first block (handed out from the
// block read at the open), on either side of a block's edge, far behind the
// first block, and with a run of marks across an edge before the data.
TEST_P(HostIoContractTest, DataBehindTheMarkIsFoundInEveryShape) {
  using quarlen::DataBehindMark;
  using quarlen::RunShape;
  constexpr std::size_t kBlock = 4096;
  const struct {
    const char* name;
    std::size_t mark_at;
    std::string behind;  // the bytes after the mark
    std::optional<DataBehindMark> want;
  } kCases[] = {
      {"in the first block", 10, "z,z\r\n", DataBehindMark{10, 5}},
      {"a block's last byte", kBlock - 1, "z,z\r\n", DataBehindMark{kBlock - 1, 5}},
      {"a block's first byte", kBlock, "z,z\r\n", DataBehindMark{kBlock, 5}},
      {"behind the first block read", kReadSize + 3 * kBlock + 7, "z",
       DataBehindMark{kReadSize + 3 * kBlock + 7, 1}},
      {"marks across an edge, then data", kBlock - 6, std::string(20, '\x1a') + "z",
       DataBehindMark{kBlock - 6, 21}},
      {"marks only", kBlock - 6, std::string(20, '\x1a'), std::nullopt},
      {"nothing", 5000, "", std::nullopt},
  };
  TempDir dir;
  for (const RunShape shape : {RunShape{1, kBlock}, RunShape{2, kBlock}, RunShape{2, kReadSize}}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(shape.threads) +
                   ", blocks of " + std::to_string(shape.block_size));
      std::string input;
      for (int i = 0; input.size() < c.mark_at; ++i) input += "r" + std::to_string(i) + ",x\r\n";
      input.resize(c.mark_at);
      WriteFile(dir / "in.csv", input + '\x1a' + c.behind);
      OpenedFiles files = OpenConversionFiles({dir / "in.csv", dir / "out.txt"});
      ASSERT_TRUE(files.outcome.ok());
      NoBoard board;
      const RunOutcome outcome = ConvertInShape(*files.input, *files.output, board, shape);
      EXPECT_TRUE(outcome.ok());
      EXPECT_EQ(c.want, outcome.behind_mark);
    }
  }
}

// A standard input that stands past its start (the answers read from it, a
// line another program took) is read from there, and that is no change.
TEST_P(HostIoContractTest, AStandardInputPastItsStartIsReadFromThere) {
  TempDir dir;
  WriteFile(dir / "in.csv", "names\r\na,b\r\nc,d\r\n");
  OpenedFiles files = rig().OpenWithStandardInput(dir / "in.csv", 7, {"-", dir / "out.txt"});
  ASSERT_TRUE(files.outcome.ok());
  NoBoard board;
  EXPECT_TRUE(ConvertOpened(files, board).ok());
  EXPECT_EQ("a\tb\r\nc\td\r\n", ReadFile(dir / "out.txt"));
}

// A standard output opened for appending stands at 0 while every write goes
// to the end: a run that fails there keeps what the file held and cuts only
// its own lines back to whole ones.
TEST_P(HostIoContractTest, AFailedRunAppendingKeepsWhatTheOutputHeld) {
  TempDir dir;
  std::string old;
  for (int i = 0; old.size() < 2000; ++i) old += "old" + std::to_string(i) + "\r\n";
  WriteFile(dir / "old.txt", old);
  WriteFile(dir / "in.csv", "a,b\r\nc,d\r\ne,f\r\n");
  OpenedFiles files = rig().OpenWithStandardOutputAppending(dir / "old.txt", {dir / "in.csv", "-"});
  ASSERT_TRUE(files.outcome.ok());
  files.output = std::make_unique<FillsUp>(std::move(files.output), 12);
  NoBoard board;
  EXPECT_EQ(RunFailure::kWrite, ConvertOpened(files, board).failure);
  EXPECT_EQ(old + "a\tb\r\nc\td\r\n", ReadFile(dir / "old.txt"));
}

}  // namespace
}  // namespace quarlen_testing

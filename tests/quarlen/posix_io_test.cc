#include "quarlen/posix_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/support/csv_reference.h"
#include "tests/support/quarlen_conversion.h"
#include "tests/support/temp_dir.h"

namespace quarlen {
namespace {

using common::FileFault;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

class NoBoard : public ReportBoard {
 public:
  void Progress(std::uint64_t) override {}
  void Final(std::uint64_t lines) override { final_lines = lines; }
  std::optional<std::uint64_t> final_lines;
};

TEST(OpenFilesTest, MissingInputLeavesAnExistingOutputUntouched) {
  TempDir dir;
  WriteFile(dir / "out.txt", "keep me\r\n");
  const OpenedFiles files = OpenConversionFiles({dir / "missing.csv", dir / "out.txt"});
  EXPECT_EQ(RunFailure::kOpenInput, files.outcome.failure);
  EXPECT_EQ(FileFault::kNotFound, files.outcome.fault);
  EXPECT_EQ(nullptr, files.output);
  EXPECT_EQ("keep me\r\n", ReadFile(dir / "out.txt"));
  // Nor is a missing output created.
  const OpenedFiles again = OpenConversionFiles({dir / "missing.csv", dir / "new.txt"});
  EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
}

// The output is never the input, whatever the file's kind: an ordinary
// file under another spelling or a link, a named pipe (which would read back
// its own output for ever), a pipe named twice through /dev/fd.
TEST(OpenFilesTest, TheInputUnderAnotherNameIsRefused) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "sub");
  WriteFile(dir / "in.csv", "a,b\r\n");
  std::filesystem::create_hard_link(dir / "in.csv", dir / "hard.csv");
  std::filesystem::create_symlink(dir / "in.csv", dir / "soft.csv");
  ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));
  std::filesystem::create_symlink(dir / "fifo", dir / "fifo-link");
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const std::string pipe_name = "/dev/fd/" + std::to_string(fds[0]);
  const struct {
    std::string input;
    std::string output;
  } kCases[] = {
      {dir / "in.csv", dir / "in.csv"},        {dir / "in.csv", dir / "./in.csv"},
      {dir / "in.csv", dir / "sub/../in.csv"}, {dir / "in.csv", dir / "hard.csv"},
      {dir / "in.csv", dir / "soft.csv"},      {dir / "fifo", dir / "fifo"},
      {dir / "fifo", dir / "fifo-link"},       {pipe_name, pipe_name},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input + " as " + c.output);
    const OpenedFiles files = OpenConversionFiles({c.input, c.output});
    EXPECT_EQ(RunFailure::kSameFile, files.outcome.failure);
    EXPECT_EQ(nullptr, files.output);
    EXPECT_EQ("a,b\r\n", ReadFile(dir / "in.csv"));
  }
  close(fds[0]);
  close(fds[1]);
}

// A lock of another program on either file refuses the run before anything
// is written: the output keeps what it held.
TEST(OpenFilesTest, AFileInUseByAnotherProgramIsRefused) {
  TempDir dir;
  WriteFile(dir / "in.csv", "a,b\r\n");
  WriteFile(dir / "out.txt", "old\r\n");
  const struct {
    const char* file;
    int lock;
    RunFailure want;
  } kCases[] = {
      {"in.csv", LOCK_EX, RunFailure::kInputLocked},
      {"out.txt", LOCK_SH, RunFailure::kOutputLocked},
      {"out.txt", LOCK_EX, RunFailure::kOutputLocked},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const int held = open((dir / c.file).c_str(), O_RDONLY);
    ASSERT_EQ(0, flock(held, c.lock));
    const OpenedFiles files = OpenConversionFiles({dir / "in.csv", dir / "out.txt"});
    EXPECT_EQ(c.want, files.outcome.failure);
    EXPECT_EQ(nullptr, files.output);
    EXPECT_EQ("old\r\n", ReadFile(dir / "out.txt"));
    close(held);
  }
  // Readers share: another reader of the input does not stop the run.
  const int reader = open((dir / "in.csv").c_str(), O_RDONLY);
  ASSERT_EQ(0, flock(reader, LOCK_SH));
  OpenedFiles files = OpenConversionFiles({dir / "in.csv", dir / "out.txt"});
  EXPECT_TRUE(files.outcome.ok());
  // While the run has the output open, another run is refused it.
  EXPECT_EQ(RunFailure::kOutputLocked,
            OpenConversionFiles({dir / "in.csv", dir / "out.txt"}).outcome.failure);
  close(reader);
}

// A file cut shorter by another program while it is read ends the run with
// its message, not with a crash (a mapping of it would fault); the output
// keeps whole lines only.
TEST(OpenFilesTest, AnInputCutShorterWhileReadIsReported) {
  TempDir dir;
  std::string input;
  for (int i = 0; input.size() < 3 * kReadSize; ++i) {
    input += "r" + std::to_string(i) + ",x\r\n";
  }
  WriteFile(dir / "in.csv", input);
  OpenedFiles files = OpenConversionFiles({dir / "in.csv", dir / "out.txt"});
  ASSERT_TRUE(files.outcome.ok());
  // The first block is read when the files are opened; then the file is cut
  // to 1003 bytes after it, inside a line.
  ASSERT_EQ(0, truncate((dir / "in.csv").c_str(), kReadSize + 1003));
  NoBoard board;
  const RunOutcome outcome = ConvertOpened(files, board);
  EXPECT_EQ(RunFailure::kInputChanged, outcome.failure);
  EXPECT_FALSE(board.final_lines.has_value());
  const std::string out = ReadFile(dir / "out.txt").value_or("");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ("\r\n", out.substr(out.size() - 2));
}

TEST(OpenFilesTest, AnExistingOutputIsEmptiedAndWrittenAfresh) {
  TempDir dir;
  WriteFile(dir / "in.csv", "a,b\r\n");
  WriteFile(dir / "out.txt", "a much longer old content\r\n");
  OpenedFiles files = OpenConversionFiles({dir / "in.csv", dir / "out.txt"});
  ASSERT_TRUE(files.outcome.ok());
  NoBoard board;
  const RunOutcome outcome = ConvertFiles(*files.input, *files.output, board);
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(std::optional<std::uint64_t>(1), board.final_lines);
  EXPECT_EQ("a\tb\r\n", ReadFile(dir / "out.txt"));
}

TEST(OpenFilesTest, AFileOfSeveralBlocksAndAPipeGiveTheSameLines) {
  const std::string input = quarlen_testing::RecordsOfEveryLength(9 * kReadSize + 12345);
  const quarlen_testing::Converted want = quarlen_testing::ReferenceConvert(input);
  TempDir dir;
  WriteFile(dir / "in.csv", input);
  testing_support::ExpectConvertedLikeTheModel({dir / "in.csv", dir / "out.txt"}, dir / "out.txt",
                                               want, "a file");
  {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    std::thread feeder([&] {
      std::string_view rest = input;
      while (!rest.empty()) {
        const ssize_t put = write(fds[1], rest.data(), std::min<std::size_t>(rest.size(), 9999));
        if (put <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(put));
      }
      close(fds[1]);
    });
    OpenedFiles files =
        OpenConversionFiles({"/dev/fd/" + std::to_string(fds[0]), dir / "piped.txt"});
    ASSERT_TRUE(files.outcome.ok());
    EXPECT_EQ(1u, files.buffers.shape.threads);  // a pipe is read as it comes
    NoBoard board;
    const RunOutcome outcome = ConvertFiles(*files.input, *files.output, board);
    feeder.join();
    close(fds[0]);
    EXPECT_TRUE(outcome.ok());
    EXPECT_TRUE(want.output == ReadFile(dir / "piped.txt")) << "piped input differs";
  }
}

// The mark that ended the data is found again wherever it lies among the
// blocks, in every shape of the run: in the first block (handed out from the
// block read at the open), on either side of a block's edge, far behind the
// first block, and with a run of marks across an edge before the data.
TEST(OpenFilesTest, DataBehindTheMarkIsFoundInEveryShape) {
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
      const RunOutcome outcome = ConvertFiles(*files.input, *files.output, board, shape);
      EXPECT_TRUE(outcome.ok());
      EXPECT_EQ(c.want, outcome.behind_mark);
    }
  }
}

TEST(OpenFilesTest, OutputThatCannotBeCreated) {
  TempDir dir;
  WriteFile(dir / "in.csv", "a,b\r\n");
  const OpenedFiles files = OpenConversionFiles({dir / "in.csv", dir / "no/such/out.txt"});
  EXPECT_EQ(RunFailure::kCreateOutput, files.outcome.failure);
  EXPECT_EQ(FileFault::kNotFound, files.outcome.fault);
}

TEST(OpenFilesTest, FullDeviceStopsTheRun) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  WriteFile(dir / "in.csv", std::string(3 << 20, 'x') + "\r\n");
  OpenedFiles files = OpenConversionFiles({dir / "in.csv", "/dev/full"});
  ASSERT_TRUE(files.outcome.ok());
  NoBoard board;
  const RunOutcome outcome = ConvertFiles(*files.input, *files.output, board);
  EXPECT_EQ(RunFailure::kWrite, outcome.failure);
  EXPECT_EQ(FileFault::kNoSpace, outcome.fault);
  EXPECT_FALSE(board.final_lines.has_value());
}

// The reading end of a pipe that holds `bytes` and has no writer left.
int PipeHolding(std::string_view bytes) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  EXPECT_EQ(static_cast<ssize_t>(bytes.size()), write(fds[1], bytes.data(), bytes.size()));
  close(fds[1]);
  return fds[0];
}

TEST(LineSourceTest, SplitsAPipeIntoLines) {
  const int fd = PipeHolding("one\r\ntwo\rthree\n\nlast");
  ASSERT_GE(fd, 0);
  FdLineSource lines(fd);
  for (const char* want : {"one", "two", "three", "", "last"}) {
    EXPECT_EQ(std::optional<std::string>(want), lines.ReadLine());
  }
  EXPECT_EQ(std::nullopt, lines.ReadLine());
  close(fd);
}

TEST(LineSourceTest, LeavesWhatFollowsTheLinesTakenInThePipe) {
  const int fd = PipeHolding("one\r\ntwo\nrest,of\r\nit");
  ASSERT_GE(fd, 0);
  FdLineSource lines(fd);
  EXPECT_EQ(std::optional<std::string>("one"), lines.ReadLine());
  EXPECT_EQ(std::optional<std::string>("two"), lines.ReadLine());
  char rest[64];
  EXPECT_EQ("rest,of\r\nit",
            std::string(rest, static_cast<std::size_t>(read(fd, rest, sizeof rest))));
  close(fd);
}

}  // namespace
}  // namespace quarlen

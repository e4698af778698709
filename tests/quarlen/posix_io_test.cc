#include "quarlen/posix_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/quarlen/quarlen_test_files.h"

namespace quarlen {
namespace {

using common::FileFault;
using quarlen_testing::ReadFile;
using quarlen_testing::TempDir;
using quarlen_testing::WriteFile;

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

TEST(OpenFilesTest, TheInputUnderAnotherNameIsRefused) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "sub");
  WriteFile(dir / "in.csv", "a,b\r\n");
  std::filesystem::create_hard_link(dir / "in.csv", dir / "hard.csv");
  std::filesystem::create_symlink(dir / "in.csv", dir / "soft.csv");
  const std::string spellings[] = {
      dir / "in.csv", dir / "./in.csv", dir / "sub/../in.csv", dir / "hard.csv",
      dir / "soft.csv"};
  for (const std::string& output : spellings) {
    SCOPED_TRACE(output);
    const OpenedFiles files = OpenConversionFiles({dir / "in.csv", output});
    EXPECT_EQ(RunFailure::kSameFile, files.outcome.failure);
    EXPECT_EQ(nullptr, files.output);
    EXPECT_EQ("a,b\r\n", ReadFile(dir / "in.csv"));
  }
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

TEST(LineSourceTest, SplitsAPipeIntoLines) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const std::string_view bytes = "one\r\ntwo\rthree\n\nlast";
  ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fds[1], bytes.data(), bytes.size()));
  close(fds[1]);
  FdLineSource lines(fds[0]);
  for (const char* want : {"one", "two", "three", "", "last"}) {
    EXPECT_EQ(std::optional<std::string>(want), lines.ReadLine());
  }
  EXPECT_EQ(std::nullopt, lines.ReadLine());
  close(fds[0]);
}

}  // namespace
}  // namespace quarlen

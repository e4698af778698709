#include "quarlen/posix_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/quarlen/csv_reference.h"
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

TEST(OpenFilesTest, AFileOfSeveralWindowsAndAPipeGiveTheSameLines) {
  // Records of every length up to a few thousand bytes, so that windows and
  // slices end inside records, quoted stretches and CR LF pairs.
  std::string input;
  for (int i = 0; input.size() < 2 * kMapWindow + 12345; ++i) {
    input += "\"q" + std::string(static_cast<std::size_t>(i * 37 % 3001), ',') +
             "\",x" + std::to_string(i) + (i % 5 == 0 ? "\n" : "\r\n");
  }
  const quarlen_testing::Converted want = quarlen_testing::ReferenceConvert(input);
  TempDir dir;
  WriteFile(dir / "in.csv", input);
  {
    OpenedFiles files = OpenConversionFiles({dir / "in.csv", dir / "out.txt"});
    ASSERT_TRUE(files.outcome.ok());
    NoBoard board;
    const RunOutcome outcome = ConvertFiles(*files.input, *files.output, board);
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(want.lines, outcome.lines);
    EXPECT_TRUE(want.output == ReadFile(dir / "out.txt")) << "mapped file differs";
  }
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
    OpenedFiles files = OpenConversionFiles(
        {"/dev/fd/" + std::to_string(fds[0]), dir / "piped.txt"});
    ASSERT_TRUE(files.outcome.ok());
    NoBoard board;
    const RunOutcome outcome = ConvertFiles(*files.input, *files.output, board);
    feeder.join();
    close(fds[0]);
    EXPECT_TRUE(outcome.ok());
    EXPECT_TRUE(want.output == ReadFile(dir / "piped.txt")) << "piped input differs";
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

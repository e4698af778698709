// quarlen's files on POSIX: the rig of the host I/O contract
// (tests/quarlen/host_io_contract_test.cc) and what only POSIX does.

#include "host/posix_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/quarlen/host_io_contract.h"
#include "tests/support/quarlen_runs.h"
#include "tests/support/temp_dir.h"

namespace quarlen {
namespace {

using common::FileFault;
using quarlen_testing::ConvertInShape;
using quarlen_testing::HostIoContractTest;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// What only POSIX can set up for the contract of the host I/O: links,
// named pipes, flock(2) held by another open file, standard streams swapped
// with dup2(2) for the open alone.
class PosixRig : public quarlen_testing::HostIoRig {
 public:
  ~PosixRig() override {
    for (const int fd : fds_) close(fd);
  }

  std::vector<FileNames> NamesOfOneFile(const TempDir& dir) override {
    std::filesystem::create_directory(dir.path() / "sub");
    std::filesystem::create_hard_link(dir / "in.csv", dir / "hard.csv");
    std::filesystem::create_symlink(dir / "in.csv", dir / "soft.csv");
    EXPECT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));
    std::filesystem::create_symlink(dir / "fifo", dir / "fifo-link");
    int fds[2];
    EXPECT_EQ(0, pipe(fds));
    fds_.insert(fds_.end(), {fds[0], fds[1]});
    const std::string pipe_name = "/dev/fd/" + std::to_string(fds[0]);
    return {
        {dir / "in.csv", dir / "in.csv"},        {dir / "in.csv", dir / "./in.csv"},
        {dir / "in.csv", dir / "sub/../in.csv"}, {dir / "in.csv", dir / "hard.csv"},
        {dir / "in.csv", dir / "soft.csv"},      {dir / "fifo", dir / "fifo"},
        {dir / "fifo", dir / "fifo-link"},       {pipe_name, pipe_name},
    };
  }

  std::unique_ptr<quarlen_testing::Holding> Hold(const std::string& path, bool writing) override {
    auto held = std::make_unique<HeldFile>(open(path.c_str(), O_RDONLY));
    EXPECT_EQ(0, flock(held->fd, writing ? LOCK_EX : LOCK_SH)) << path;
    return held;
  }

  std::unique_ptr<quarlen_testing::FedPipe> PipeFeeding(std::string bytes) override {
    return std::make_unique<Feeder>(std::move(bytes));
  }

  FileFault MissingFolderFault() const override { return FileFault::kNotFound; }

  OpenedFiles OpenWithStandardInput(const std::string& path, std::uint64_t offset,
                                    const FileNames& names) override {
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_EQ(static_cast<off_t>(offset), lseek(fd, static_cast<off_t>(offset), SEEK_SET));
    return OpenWithStandardStream(STDIN_FILENO, fd, names);
  }

  OpenedFiles OpenWithStandardOutputAppending(const std::string& path,
                                              const FileNames& names) override {
    return OpenWithStandardStream(STDOUT_FILENO, open(path.c_str(), O_WRONLY | O_APPEND), names);
  }

 private:
  struct HeldFile : quarlen_testing::Holding {
    explicit HeldFile(int f) : fd(f) {}
    ~HeldFile() override { close(fd); }
    int fd;
  };

  class Feeder : public quarlen_testing::FedPipe {
   public:
    explicit Feeder(std::string bytes) : bytes_(std::move(bytes)) {
      EXPECT_EQ(0, pipe(fds_));
      writer_ = std::thread([this] {
        std::string_view rest = bytes_;
        while (!rest.empty()) {
          const ssize_t put = write(fds_[1], rest.data(), std::min<std::size_t>(rest.size(), 9999));
          if (put <= 0) break;
          rest.remove_prefix(static_cast<std::size_t>(put));
        }
        close(fds_[1]);
      });
    }
    ~Feeder() override {
      writer_.join();
      close(fds_[0]);
    }
    std::string name() const override { return "/dev/fd/" + std::to_string(fds_[0]); }

   private:
    std::string bytes_;
    int fds_[2] = {-1, -1};
    std::thread writer_;
  };

  // The descriptor `fd` as the standard stream `standard` while the files
  // are opened; the stream as it was afterwards (closed, if it was).
  static OpenedFiles OpenWithStandardStream(int standard, int fd, const FileNames& names) {
    EXPECT_GE(fd, 0);
    std::fflush(stdout);
    const int saved = dup(standard);
    dup2(fd, standard);
    close(fd);
    OpenedFiles files = OpenConversionFiles(names);
    if (saved >= 0) {
      dup2(saved, standard);
      close(saved);
    } else {
      close(standard);
    }
    return files;
  }

  std::vector<int> fds_;
};

INSTANTIATE_TEST_SUITE_P(
    Host, HostIoContractTest,
    testing::Values(quarlen_testing::HostIoRigMaker{
        "Posix",
        [] { return std::unique_ptr<quarlen_testing::HostIoRig>(std::make_unique<PosixRig>()); }}),
    quarlen_testing::HostIoRigName);

class NoBoard : public ReportBoard {
 public:
  void Progress(std::uint64_t) override {}
  void Final(std::uint64_t lines) override { final_lines = lines; }
  std::optional<std::uint64_t> final_lines;
};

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

TEST(OpenFilesTest, FullDeviceStopsTheRun) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  WriteFile(dir / "in.csv", std::string(3 << 20, 'x') + "\r\n");
  OpenedFiles files = OpenConversionFiles({dir / "in.csv", "/dev/full"});
  ASSERT_TRUE(files.outcome.ok());
  NoBoard board;
  const RunOutcome outcome = ConvertInShape(*files.input, *files.output, board);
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

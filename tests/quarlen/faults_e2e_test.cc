// quarlen given an input that opens but cannot be read: the message and
// exit status 1, and an existing output file left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/detached_run.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::DetachedRun;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Runs quarlen with `args` in `dir`, in a session of its own (no
// terminal), standard input empty.
DetachedRun RunIn(const TempDir& dir, const std::vector<std::string>& args) {
  return testing_support::RunDetached(testing_support::kQuarlenBinary, args, dir.path());
}

// Inputs that open for reading and fail at the first read: a directory
// (EISDIR), and the program's own memory at address 0 (EIO). Running as
// root does not change either.
struct Unreadable {
  const char* what;
  std::string input;  // relative to the directory, or absolute
};

std::vector<Unreadable> UnreadableInputs(const TempDir& dir) {
  std::filesystem::create_directory(dir.path() / "adir");
  std::vector<Unreadable> inputs = {{"a directory", "adir"}};
  if (access("/proc/self/mem", R_OK) == 0) {
    inputs.push_back({"memory that is not mapped", "/proc/self/mem"});
  }
  return inputs;
}

TEST(QuarlenFaultsTest, UnreadableInputIsReportedWithStatusOne) {
  TempDir dir;
  for (const Unreadable& input : UnreadableInputs(dir)) {
    SCOPED_TRACE(input.what);
    const DetachedRun ended = RunIn(dir, {input.input, "out.txt"});
    EXPECT_EQ(1, ended.status);
    EXPECT_EQ(0u, ended.err.find("quarlen: cannot ")) << ended.err;
    EXPECT_NE(std::string::npos, ended.err.find(" input file \"" + input.input + "\": "))
        << ended.err;
  }
}

// An input that opens but cannot be read must not cost the user the old
// output: the output is created (emptied) only once the input's first
// block has been read.
TEST(QuarlenFaultsTest, UnreadableInputLeavesAnExistingOutputAlone) {
  TempDir dir;
  for (const Unreadable& input : UnreadableInputs(dir)) {
    SCOPED_TRACE(input.what);
    WriteFile(dir / "old.txt", "old\r\n");
    const DetachedRun ended = RunIn(dir, {input.input, "old.txt"});
    EXPECT_EQ(1, ended.status);
    EXPECT_EQ("old\r\n", ReadFile(dir / "old.txt").value_or("<missing>"));
  }
}

// Another program cuts the input shorter while quarlen reads it: the run
// ends with its message and status 1, never by a fault (SIGBUS, which a
// mapping of the file would raise). The output is a named pipe that the
// test reads, so that quarlen waits in its first write while the file is
// cut.
TEST(QuarlenFaultsTest, AnInputCutShorterWhileReadIsReported) {
  TempDir dir;
  std::string input;
  for (int i = 0; input.size() < (std::size_t{8} << 20); ++i) {
    input += "r" + std::to_string(i) + ",x\r\n";
  }
  WriteFile(dir / "in.csv", input);
  const std::string out_path = dir / "out";
  ASSERT_EQ(0, mkfifo(out_path.c_str(), 0600));
  std::thread reader([&] {
    const int fd = open(out_path.c_str(), O_RDONLY);
    if (fd < 0) return;
    char buffer[65536];
    std::size_t got = 0;
    bool cut = false;
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
      got += static_cast<std::size_t>(n);
      if (!cut && got >= sizeof buffer) {
        cut = truncate((dir / "in.csv").c_str(), 1 << 20) == 0;
      }
    }
    close(fd);
  });
  const DetachedRun ended = RunIn(dir, {"in.csv", "out"});
  reader.join();
  EXPECT_EQ(1, ended.status);
  EXPECT_EQ("quarlen: cannot read input file \"in.csv\": input changed while it was read\n",
            ended.err);
}

}  // namespace

// fixer among other runs and links on a real disk: a file it
// writes that is the file it reads, two runs in one folder, and a run
// killed while it rewrites "tr.asc".

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/detached_run.h"
#include "tests/support/paths.h"
#include "tests/support/pipe_reader.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::DetachedProcess;
using testing_support::DetachedRun;
using testing_support::kFixerBinary;
using testing_support::RunDetached;
using testing_support::TempDir;

constexpr const char* kCreateThenLeave = "1\r\n6\r\n";
constexpr const char* kUpdateThenLeave = "2\r\n6\r\n";
constexpr const char* kBondFixThenLeave = "5\r\n6\r\n";

bool ReportsPermissionDenied(const DetachedRun& run) {
  return run.status == 1 &&
         run.out.find("\r\nPermission denied in module FIXER    at address ") != std::string::npos;
}

// Download records of `symbol`, whose columns 2 to 8 are n, n, 0, 0, 0, 0,
// 0 for n = first, first+1, ...; and the lines they give.
std::string Records(int first, int count, const std::string& symbol = "AAA") {
  std::string text;
  for (int n = first; n < first + count; ++n) {
    text += "\"" + symbol + "\"," + std::to_string(n) + ",0,0,0,0,0,0\r\n";
  }
  return text;
}
std::string Lines(int first, int count) {
  std::string text;
  for (int n = first; n < first + count; ++n) text += std::to_string(n) + ",0,0,0,0,0,0\r\n";
  return text;
}

// A symbol file that is the download file under another name: before,
// choice 1 emptied "data.out" and wrote over it with a success.
TEST(SharingEndToEndTest, ASymbolFileThatIsTheDownloadFileIsRefused) {
  const struct {
    const char* name;
    int (*make)(const char*, const char*);
    const char* input;
  } kCases[] = {
      {"hard link, create", ::link, kCreateThenLeave},
      {"hard link, update", ::link, kUpdateThenLeave},
      {"symbolic link, create", ::symlink, kCreateThenLeave},
      {"symbolic link, update", ::symlink, kUpdateThenLeave},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string download = Records(1, 2);
    dir.Write("data.out", download);
    ASSERT_EQ(0, c.make((dir / "data.out").c_str(), (dir / "AAA.ASC").c_str()));
    const DetachedRun run = RunDetached(kFixerBinary, {}, dir.path(), c.input);
    EXPECT_TRUE(ReportsPermissionDenied(run)) << run.out;
    EXPECT_EQ(download, dir.Read("data.out"));
  }
}

// Two names of one symbol file, records SP500, SP500, SPX, SP500, SPX: the
// file gets every line once, in order, whichever name a record gives.
// Before, choice 1 emptied the file again at its second name, and choice 2
// met its own lock on the file kept open under the first name.
TEST(SharingEndToEndTest, TwoNamesOfOneSymbolFileKeepEveryLine) {
  const struct {
    const char* name;
    int (*make)(const char*, const char*);
    const char* input;
    std::string want;
  } kCases[] = {
      {"hard link, create", ::link, kCreateThenLeave, Lines(1, 5)},
      {"hard link, update", ::link, kUpdateThenLeave, "old\r\n" + Lines(1, 5)},
      {"symbolic link, create", ::symlink, kCreateThenLeave, Lines(1, 5)},
      {"symbolic link, update", ::symlink, kUpdateThenLeave, "old\r\n" + Lines(1, 5)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("data.out", Records(1, 2, "SP500") + Records(3, 1, "SPX") + Records(4, 1, "SP500") +
                              Records(5, 1, "SPX"));
    dir.Write("SP500.ASC", "old\r\n");
    ASSERT_EQ(0, c.make((dir / "SP500.ASC").c_str(), (dir / "SPX.ASC").c_str()));
    const DetachedRun run = RunDetached(kFixerBinary, {}, dir.path(), c.input);
    EXPECT_EQ(0, run.status) << run.out;
    EXPECT_EQ(c.want, dir.Read("SP500.ASC"));
  }
}

// True once another process holds a lock on `path` that excludes ours.
bool HeldByAnother(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// Two choice-2 runs in one folder. The first is held in the middle of its
// run by a symbol file that is a named pipe, which the test drains only
// later: AAA comes back after CCC, so AAA.ASC is kept open (and locked)
// while BBB's 200 KB of lines wait for room in the pipe. The second run
// meets AAA.ASC locked and ends with "Permission denied"; the first, once
// the pipe is drained, completes, and AAA.ASC holds each of its lines
// once, in order, and nothing of the second run. Before, both ended with 0
// and the file held lines of both, some merged.
TEST(SharingEndToEndTest, TwoUpdatesAtOnceNeitherMergeNorLose) {
  constexpr int kCount = 200000;
  TempDir dir;
  ASSERT_EQ(0, ::mkfifo((dir / "BBB.ASC").c_str(), 0600));
  const int held = ::open((dir / "BBB.ASC").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  dir.Write("data.out", Records(1, 1) + Records(1, 1, "CCC") + Records(2, 999) +
                            Records(1, 10000, "BBB") + Records(1001, kCount - 1000));
  DetachedProcess first(kFixerBinary, {}, dir.path(), kUpdateThenLeave);
  pollfd piped{held, POLLIN, 0};
  ASSERT_EQ(1, ::poll(&piped, 1, 30000)) << "the first run wrote nothing to the pipe";
  ASSERT_TRUE(HeldByAnother(dir / "AAA.ASC")) << "the first run holds no lock";
  const DetachedRun second = RunDetached(kFixerBinary, {}, dir.path(), kUpdateThenLeave);
  EXPECT_TRUE(ReportsPermissionDenied(second)) << second.out;

  EXPECT_TRUE(testing_support::ReadToEnd(held) == Lines(1, 10000));
  ::close(held);
  const DetachedRun completed = first.Wait();
  EXPECT_EQ(0, completed.status) << completed.out;
  const std::optional<std::string> lines = dir.Read("AAA.ASC");
  ASSERT_TRUE(lines.has_value());
  EXPECT_TRUE(*lines == Lines(1, kCount))
      << lines->size() << " bytes, " << Lines(1, kCount).size() << " expected";
}

// "tr.asc" of 100,000 records, each of prices 98.5, and converted.
struct BondFiles {
  std::string original, once;
};

BondFiles BondRecords() {
  BondFiles files;
  for (int i = 0; i < 100000; ++i) {
    const std::string date = std::to_string(900000 + i);
    files.original += date + ",98.5,98.5,98,98,1,2\r\n";
    files.once += date + ",98.16,98.16,98,98,1,2\r\n";
  }
  return files;
}

// A run killed at any moment leaves "tr.asc" whole, old or new; the next
// choice 5 ends with both files equal and every record converted once,
// whatever "tr1.asc" was left holding (a line cut inside included). Before,
// a kill during the copy-back left "tr.asc" cut short, and the next choice 5
// emptied "tr1.asc", the only complete copy. The kills fall at fractions of
// a clean run's time, so that they cover both passes on any machine.
TEST(SharingEndToEndTest, AKilledBondFixLeavesTrAscWhole) {
  const BondFiles files = BondRecords();
  TempDir dir;
  dir.Write("tr.asc", files.original);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(0, RunDetached(kFixerBinary, {}, dir.path(), kBondFixThenLeave).status);
  const auto clean = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(dir.Read("tr.asc") == files.once);

  for (const int percent : {10, 30, 50, 70, 85, 95}) {
    SCOPED_TRACE(percent);
    std::filesystem::remove(dir.path() / "tr1.asc");
    dir.Write("tr.asc", files.original);
    {
      DetachedProcess run(kFixerBinary, {}, dir.path(), kBondFixThenLeave);
      std::this_thread::sleep_for(clean * percent / 100);
      ::kill(run.pid(), SIGKILL);
      run.Wait();
    }
    const std::optional<std::string> left = dir.Read("tr.asc");
    const bool old = left == files.original;
    ASSERT_TRUE(old || left == files.once) << "tr.asc is neither the old nor the new file";
    EXPECT_EQ(0, RunDetached(kFixerBinary, {}, dir.path(), kBondFixThenLeave).status);
    EXPECT_TRUE(dir.Read("tr.asc") == files.once) << (old ? "from the old file" : "from the new");
    EXPECT_TRUE(dir.Read("tr1.asc") == files.once);
    EXPECT_EQ((std::vector<std::string>{"tr.asc", "tr1.asc"}), dir.Names());
  }
}

// A choice 2 of a second run while choice 5 rewrites "tr.asc", started at
// fractions of a clean choice 5's time: either run may be refused with
// "Permission denied", but a record that choice 2 appended with a success
// is never lost, and a choice 5 after both converts every record once.
// Before, a choice 2 that appended between choice 5's two passes had its
// record taken away by the copy-back, both runs ending with 0.
TEST(SharingEndToEndTest, AnUpdateBesideABondFixLosesNoRecord) {
  const BondFiles files = BondRecords();
  const std::string day = "990000,98.5,98.5,98,98,7,2\r\n";
  const std::string day_converted = "990000,98.16,98.16,98,98,7,2\r\n";
  TempDir dir;
  dir.Write("tr.asc", files.original);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(0, RunDetached(kFixerBinary, {}, dir.path(), kBondFixThenLeave).status);
  const auto clean = std::chrono::steady_clock::now() - start;

  for (const int percent : {0, 20, 40, 60, 80, 100}) {
    SCOPED_TRACE(percent);
    std::filesystem::remove(dir.path() / "tr1.asc");
    dir.Write("tr.asc", files.original);
    dir.Write("data.out", "\"TR\",990000,7,98.5,98,98,98.5,2\r\n");
    DetachedProcess bond_fix(kFixerBinary, {}, dir.path(), kBondFixThenLeave);
    std::this_thread::sleep_for(clean * percent / 100);
    const DetachedRun update = RunDetached(kFixerBinary, {}, dir.path(), kUpdateThenLeave);
    const DetachedRun converted = bond_fix.Wait();
    EXPECT_TRUE(update.status == 0 || ReportsPermissionDenied(update)) << update.out;
    EXPECT_TRUE(converted.status == 0 || ReportsPermissionDenied(converted)) << converted.out;
    const std::optional<std::string> left = dir.Read("tr.asc");
    ASSERT_TRUE(left.has_value());
    if (update.status == 0) {
      EXPECT_TRUE(left->ends_with(day) || left->ends_with(day_converted))
          << "the appended record is lost";
    }
    EXPECT_EQ(0, RunDetached(kFixerBinary, {}, dir.path(), kBondFixThenLeave).status);
    const std::string want = update.status == 0 ? files.once + day_converted : files.once;
    EXPECT_TRUE(dir.Read("tr.asc") == want);
  }
}

}  // namespace

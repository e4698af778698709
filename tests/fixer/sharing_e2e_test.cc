// The quote converter among other runs and links on a real disk: a file it
// writes that is the file it reads, two runs in one folder, and a run
// killed while it rewrites "tr.asc".

#include <fcntl.h>
#include <gtest/gtest.h>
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
#include "tests/support/pipe_writer.h"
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

// Download records of the symbol AAA, whose columns 2 to 8 are n, n, 0, 0,
// 0, 0, 0 for n = first, first+1, ...; and the lines they give.
std::string Records(int first, int count) {
  std::string text;
  for (int n = first; n < first + count; ++n) {
    text += "\"AAA\"," + std::to_string(n) + ",0,0,0,0,0,0\r\n";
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

// True once another process holds a lock on `path` that excludes ours.
bool HeldByAnother(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

bool WaitUntil(bool (*done)(const std::string&), const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// Two choice-2 runs in one folder, of 200,000 records each. The first reads
// its download file from a pipe that the test feeds, so that it is surely
// still appending when the second starts (with a "data.out" of its own put
// in the folder meanwhile). The second meets the symbol file locked and
// ends with "Permission denied"; the first completes, and the symbol file
// holds each of its lines once, in order, and nothing of the second run.
// Before, both ended with 0 and the file held lines of both, some merged.
TEST(SharingEndToEndTest, TwoUpdatesAtOnceNeitherMergeNorLose) {
  constexpr int kCount = 200000;
  TempDir dir;
  ASSERT_EQ(0, ::mkfifo((dir / "data.out").c_str(), 0600));
  DetachedProcess first(kFixerBinary, {}, dir.path(), kUpdateThenLeave);
  const int feed = testing_support::OpenPipeWriter(dir / "data.out");
  ASSERT_GE(feed, 0) << "the first run did not open its download file";
  // The first run has its pipe open; the folder's "data.out" is now the
  // second run's.
  std::filesystem::rename(dir / "data.out", dir.path() / "feed");
  dir.Write("data.out", Records(1000000, kCount));

  ASSERT_TRUE(WriteAll(feed, Records(1, 1000)));
  ASSERT_TRUE(WaitUntil(HeldByAnother, dir / "AAA.ASC")) << "the first run holds no lock";
  const DetachedRun second = RunDetached(kFixerBinary, {}, dir.path(), kUpdateThenLeave);
  EXPECT_TRUE(ReportsPermissionDenied(second)) << second.out;

  ASSERT_TRUE(WriteAll(feed, Records(1001, kCount - 1000)));
  ::close(feed);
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

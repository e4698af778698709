/*
 * Checks the thin system-call helpers against the real kernel: each test sets up a descriptor,
 * file time or processor mask with plain POSIX calls, then compares what the helper reports.
 */
#include "host/posix_calls.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"

namespace common {
namespace {

TEST(PosixCallsTest, PipeEndsCloseOnExecAndCarryBytes) {
  int fds[2];
  ASSERT_EQ(0, PipeCloseOnExec(fds));
  for (int fd : fds) EXPECT_EQ(FD_CLOEXEC, ::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  // Three bytes fit in the pipe's buffer, so one thread can write and then read without blocking.
  ASSERT_EQ(3, ::write(fds[1], "abc", 3));
  char got[3];
  ASSERT_EQ(3, ::read(fds[0], got, 3));
  EXPECT_EQ(0, std::memcmp("abc", got, 3));
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(PosixCallsTest, ModificationTimeKeepsTheNanoseconds) {
  testing_support::TempDir dir;
  dir.Write("f", "x");
  const std::string path = dir.path() / "f";
  // Access time first, modification time second; they differ so that reading the wrong one fails.
  const timespec times[2] = {{1'000'000'000, 0}, {1'234'567'890, 987'654'321}};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
  struct stat st;
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  const timespec got = ModificationTime(st);
  EXPECT_EQ(1'234'567'890, got.tv_sec);
  // Some file systems keep coarser times; none keeps a finer one.
  EXPECT_LE(got.tv_nsec, 987'654'321);
  // Microsecond stamps (987'654'000) pass; whole milliseconds (987'000'000) or seconds (0) fail.
  EXPECT_GT(got.tv_nsec, 987'000'000);
}

// A process held to one processor (taskset) counts one, whatever the
// machine has.
TEST(PosixCallsTest, UsableProcessorsFollowTheAffinity) {
  EXPECT_GE(UsableProcessors(), 1u);
#if defined(__linux__)
  cpu_set_t found;
  ASSERT_EQ(0, ::sched_getaffinity(0, sizeof found, &found));
  EXPECT_EQ(static_cast<unsigned>(CPU_COUNT(&found)), UsableProcessors());
  int first = 0;
  while (!CPU_ISSET(first, &found)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(0, ::sched_setaffinity(0, sizeof one, &one));
  // EXPECT, not ASSERT: a failure here must still reach the call that restores the mask, or later
  // tests in this process would stay on one processor.
  EXPECT_EQ(1u, UsableProcessors());
  ASSERT_EQ(0, ::sched_setaffinity(0, sizeof found, &found));
#endif
}

}  // namespace
}  // namespace common

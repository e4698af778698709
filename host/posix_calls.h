#pragma once
// The few calls whose form differs between POSIX systems (glibc, musl,
// macOS, the BSDs), each behind one function that every one of them has.

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace common {

// pipe() with close-on-exec on both ends; 0, or -1 with errno set. pipe2
// where the system has it; elsewhere (macOS) pipe and then FD_CLOEXEC,
// which a fork in another thread could slip between: neither program
// forks while it has a second thread.
int PipeCloseOnExec(int fds[2]);

// The modification time of a stat result, to the nanosecond where the
// system keeps it (st_mtim, or macOS's st_mtimespec).
timespec ModificationTime(const struct stat& st);

// Whether the open file lies on an overlay file system (Linux's overlayfs,
// which shows a file of its upper layer under a device of its own); false
// where the system has no overlays or cannot tell.
bool OnOverlay(int fd);

// The processors this process may run on: its affinity set where the
// system has one (Linux: `taskset` and cgroup sets count), else the
// processors online; at least 1.
unsigned UsableProcessors();

// A monotonic clock that is cheap to read: Linux's coarse one (a few
// milliseconds of resolution), else the plain monotonic clock.
#if defined(CLOCK_MONOTONIC_COARSE)
inline constexpr clockid_t kCheapMonotonicClock = CLOCK_MONOTONIC_COARSE;
#else
inline constexpr clockid_t kCheapMonotonicClock = CLOCK_MONOTONIC;
#endif

}  // namespace common

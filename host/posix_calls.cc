#include "host/posix_calls.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#include <sys/statfs.h>
#endif

#include <cerrno>

namespace common {

int PipeCloseOnExec(int fds[2]) {
#if defined(__APPLE__)
  if (::pipe(fds) != 0) return -1;
  for (int i = 0; i < 2; ++i) {
    if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0) {
      const int error_number = errno;
      ::close(fds[0]);
      ::close(fds[1]);
      errno = error_number;
      return -1;
    }
  }
  return 0;
#else
  return ::pipe2(fds, O_CLOEXEC);
#endif
}

timespec ModificationTime(const struct stat& st) {
#if defined(__APPLE__)
  return st.st_mtimespec;
#else
  return st.st_mtim;
#endif
}

bool OnOverlay([[maybe_unused]] int fd) {
#if defined(__linux__)
  constexpr decltype(statfs::f_type) kOverlayMagic = 0x794c7630;
  struct statfs fs;
  return ::fstatfs(fd, &fs) == 0 && fs.f_type == kOverlayMagic;
#else
  return false;
#endif
}

unsigned UsableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace common

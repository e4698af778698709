#pragma once
// A pseudo-terminal pair for tests and benchmarks. openpty is declared in
// <pty.h> on Linux, <util.h> on macOS, OpenBSD and NetBSD and <libutil.h>
// on FreeBSD; this is the one place that knows.

#if defined(__APPLE__) || defined(__OpenBSD__) || defined(__NetBSD__)
#include <util.h>
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <pty.h>
#endif
#include <sys/ioctl.h>

namespace testing_support {

// Opens a pair, the window size set when `size` is given: true with both
// descriptors stored, false (errno set) when the system has none free.
inline bool OpenPseudoTerminal(int* master, int* slave, const winsize* size = nullptr) {
  return ::openpty(master, slave, nullptr, nullptr, const_cast<winsize*>(size)) == 0;
}

}  // namespace testing_support

/*
 * Drains a descriptor in two ways: a polling read of a limited count under a deadline, and a
 * blocking read to end of file.
 */
#include "tests/support/pipe_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace testing_support {

std::string ReadSome(int fd, std::size_t count, std::chrono::milliseconds timeout) {
  std::string got;
  char buffer[65536];
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    // Asking for no more than is still wanted leaves the rest in the pipe.
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - got.size()));
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return got;
}

std::string ReadToEnd(int fd) {
  std::string got;
  char buffer[65536];
  // Clears O_NONBLOCK, without which an empty pipe with a live writer would count as a failed read
  // (EAGAIN).
  fcntl(fd, F_SETFL, 0);
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ADD_FAILURE() << "reading the pipe: " << std::strerror(errno);
      break;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

}  // namespace testing_support

/*
 * Owns a terminal descriptor and does the low-level work on it: whole writes, the window size, the
 * wait for the foreground and the cursor query. The query reads the same input as the keyboard, so
 * whatever it reads besides the report goes to type_ahead_; a caller must collect that with
 * TakeTypeAhead before reading newer keys, or their order is lost.
 */
#include "host/posix_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace common {
namespace {

// The cursor position report, ESC [ row ; column R, found anywhere in
// `bytes`. On success the report's bytes are cut out of `bytes`.
std::optional<Position> CutPositionReport(std::string& bytes) {
  // A key's own sequence, such as ESC [ A, fails the match and the search moves to the next ESC.
  // "a ESC[12;40R b" without the spaces yields {12, 40} and leaves "ab".
  for (std::size_t at = bytes.find('\x1b'); at != std::string::npos;
       at = bytes.find('\x1b', at + 1)) {
    std::size_t i = at + 1;
    if (i >= bytes.size() || bytes[i] != '[') continue;
    ++i;
    int numbers[2] = {0, 0};
    bool ok = true;
    for (int n = 0; n < 2 && ok; ++n) {
      const std::size_t digits_start = i;
      // Six digits at most keep the number within int; a seventh fails the separator test.
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - digits_start < 6) {
        numbers[n] = numbers[n] * 10 + (bytes[i] - '0');
        ++i;
      }
      const char want = n == 0 ? ';' : 'R';
      ok = i > digits_start && i < bytes.size() && bytes[i] == want;
      ++i;
    }
    if (!ok) continue;
    bytes.erase(at, i - at);
    return Position{numbers[0], numbers[1]};
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<Tty> Tty::OpenControlling() {
  return FromDescriptor(open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
}

std::unique_ptr<Tty> Tty::FromDescriptor(int fd) {
  if (fd < 0) return nullptr;
  if (!isatty(fd)) {
    close(fd);
    return nullptr;
  }
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<Tty>(new Tty(fd));
}

Tty::~Tty() { close(fd_); }

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool Tty::Write(std::string_view bytes) { return WriteAll(fd_, bytes); }

std::optional<Position> Tty::QueryCursorPosition(std::chrono::milliseconds timeout) {
  // Without this the answer would wait for a line end (line mode) and be
  // shown on the screen (echo).
  termios old{};
  bool changed = false;
  if (tcgetattr(fd_, &old) == 0 && (old.c_lflag & (ICANON | ECHO)) != 0) {
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    changed = tcsetattr(fd_, TCSANOW, &quiet) == 0;
  }
  std::optional<Position> answer;
  std::string got;
  if (Write("\x1b[6n")) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!answer) {
      // Recomputed on each pass, so interruptions and stray keys do not extend the total wait.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char buffer[256];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
      // The search covers everything gathered so far, because a report may arrive split over
      // several reads.
      answer = CutPositionReport(got);
    }
  }
  // Reached from every exit of the loop, so keys survive a timeout too.
  type_ahead_ += got;
  if (changed) tcsetattr(fd_, TCSANOW, &old);
  return answer;
}

std::string Tty::TakeTypeAhead() {
  std::string bytes;
  bytes.swap(type_ahead_);
  return bytes;
}

bool Tty::InForeground() const { return tcgetpgrp(fd_) == getpgrp(); }

std::optional<Position> Tty::WindowSize() const {
  winsize size{};
  // A terminal that reports zero rows or columns counts as having no known size.
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return Position{size.ws_row, size.ws_col};
}

void Tty::WaitForForeground() const {
  while (!InForeground()) {
    kill(0, SIGTTIN);
    // A group that cannot be stopped (orphaned, or SIGTTIN ignored) goes
    // on looking until a shell brings it to the front.
    if (!InForeground()) poll(nullptr, 0, 100);
  }
}

}  // namespace common

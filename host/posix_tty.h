#pragma once
// The controlling terminal on POSIX, for the programs' screens: opened as
// /dev/tty so that the screen is drawn even when standard output is
// redirected.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/position.h"

namespace common {

// Writes all of `bytes` to the descriptor, retrying after interruptions.
// False when a write fails.
bool WriteAll(int fd, std::string_view bytes);

class Tty {
 public:
  // nullptr when the process has no controlling terminal (CI, cron).
  static std::unique_ptr<Tty> OpenControlling();
  // Takes over `fd`, an open terminal (e.g. a pseudo-terminal in a test or
  // benchmark); nullptr, with `fd` closed, when it is not a terminal.
  static std::unique_ptr<Tty> FromDescriptor(int fd);
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  int fd() const { return fd_; }
  // Writes all bytes, retrying after interruptions. False when it fails.
  bool Write(std::string_view bytes);
  // Asks the terminal for the cursor position (the cursor position report)
  // and waits up to `timeout` for the answer; bytes that arrive before the
  // answer are kept as type-ahead (see TakeTypeAhead). Works in any terminal
  // mode: echo and line mode are switched off for the query itself.
  std::optional<Position> QueryCursorPosition(std::chrono::milliseconds timeout);
  // Key bytes read while waiting for an answer; handed over once.
  std::string TakeTypeAhead();
  // The window's rows and columns.
  std::optional<Position> WindowSize() const;
  // True while this process is in the terminal's foreground process group;
  // a job in the background that writes to the terminal or sets its mode is
  // stopped ("Stopped (tty output)").
  bool InForeground() const;
  // Waits, as job control means, until the process is brought to the
  // front: it stops the way a read from the terminal in the background
  // would (SIGTTIN to its group), and looks again after every continue.
  void WaitForForeground() const;

 private:
  explicit Tty(int fd) : fd_(fd) {}
  int fd_;
  std::string type_ahead_;
};

}  // namespace common

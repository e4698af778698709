// Sequences this file sends itself (the frames come from renderer.cc, the
// terminal's modes and the cursor on taking and giving back the terminal
// from posix_session.cc):
//
// BEL (7)          The beep.
// ESC [ 6 n        The cursor position request (posix_tty.cc).

#include "host/posix_console.h"

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "common/renderer.h"
#include "host/posix_calls.h"

namespace common {
namespace {

// A lone Esc is told from the start of a sequence by this much silence.
constexpr int kEscTimeoutMs = 50;
// While idle the key wait wakes up this often, so that a signal that came
// just before the wait (resize, resume) is not left unpainted.
constexpr int kIdleWakeMs = 200;

std::int64_t CoarseNowNs() {
  // The coarse clock costs a few nanoseconds; its resolution (a few
  // milliseconds) is enough for a 30 ms paint gap.
  timespec now{};
  clock_gettime(kCheapMonotonicClock, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

TerminalConsole::TerminalConsole(Tty* tty, TerminalSession& session)
    : tty_(session.tty() != nullptr ? tty : nullptr),
      session_(session),
      input_redirected_(!isatty(0)),
      // Without a terminal to show the screen on, the report goes to
      // standard output, whatever that is (a run under setsid).
      output_redirected_(!isatty(1) || tty_ == nullptr) {
  if (tty_ == nullptr) return;
  input_ = session_.TakeTypedBefore();
  if (auto size = tty_->WindowSize()) paint_.WindowIs(size->row, size->column);
}

TerminalConsole::~TerminalConsole() {
  Show(true);
  if (tty_ == nullptr || !session_.active()) return;
  switch (paint_.AtEnd()) {
    case EndStep::kLineBelow: tty_->Write(RenderLineBelow()); break;
    case EndStep::kEndLines:
      // The request for a larger window goes, the shell gets a clean line,
      // and what the screen could not show is written as plain lines.
      tty_->Write(RenderClearWindow() + paint_.end_lines());
      break;
  }
}

void TerminalConsole::TakeSignalEvents() {
  if (session_.TakeResumed()) paint_.FrameLost();
  if (session_.TakeResized()) TakeWindowSize();
}

// Terminals rewrap or clear on a resize: the contents are unknown.
void TerminalConsole::TakeWindowSize() {
  const std::optional<Position> size = tty_->WindowSize();
  paint_.WindowChanged(size ? size->row : paint_.window_rows(),
                       size ? size->column : paint_.window_columns());
}

void TerminalConsole::Show(bool exact) {
  // A child's output on the window (AskBelowChildOutput) leaves the
  // signals' news for the Show after it.
  if (tty_ == nullptr || !session_.active() || paint_.held()) return;
  TakeSignalEvents();
  const PaintStep step = paint_.Decide(screen_, exact, CoarseNowNs());
  if (!paint_.window_too_small()) session_.ClearWindowOnLeave(false);
  switch (step) {
    case PaintStep::kNothing: return;
    case PaintStep::kRequest:
      tty_->Write(RenderTooSmall(paint_.window_rows(), paint_.window_columns()));
      session_.ClearWindowOnLeave(true);
      paint_.RequestShown();
      return;
    case PaintStep::kFrame:
      tty_->Write(RenderFrame(screen_, paint_.shown(), paint_.frame_rows()));
      paint_.FramePainted(screen_, CoarseNowNs());
      return;
  }
}

bool TerminalConsole::ReadInput(int timeout_ms) {
  pollfd p{tty_->fd(), POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  if (ready <= 0) return true;  // timeout, or a signal (EINTR)
  if (input_start_ == input_.size()) {
    input_.clear();
    input_start_ = 0;
  }
  char buffer[4096];
  const ssize_t n = read(tty_->fd(), buffer, sizeof buffer);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;  // hang-up
  input_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::optional<Key> TerminalConsole::ReadKey() {
  if (tty_ == nullptr) return std::nullopt;
  for (;;) {
    Show(true);
    if (!session_.active()) return std::nullopt;
    if (paint_.window_too_small()) {
      // Nobody can see the menu: a key typed now must not act blind. The
      // wait wakes up on the resize (EINTR) or after the idle wake.
      if (!ReadInput(kIdleWakeMs)) return std::nullopt;
      ForgetInput();
      continue;
    }
    bool suspended = false;
    while (const std::optional<Key> key = NextDecodedKey()) {
      if (*key == CtrlKey('Z') && session_.mode() == TerminalSession::Mode::kRawKeys) {
        session_.Suspend();
        suspended = true;
        break;  // paint again after the resume
      }
      return key;
    }
    if (suspended) continue;
    const bool pending = decoder_.pending();
    const std::size_t before = input_.size() - input_start_;
    if (!ReadInput(pending ? kEscTimeoutMs : kIdleWakeMs)) return std::nullopt;
    if (pending && input_.size() - input_start_ == before) {
      decoded_ = decoder_.Expire();
      decoded_next_ = 0;
    }
  }
}

std::optional<Key> TerminalConsole::NextDecodedKey() {
  while (decoded_next_ == decoded_.size()) {
    if (input_start_ == input_.size()) return std::nullopt;
    decoded_ = decoder_.Feed(static_cast<std::uint8_t>(input_[input_start_++]));
    decoded_next_ = 0;
  }
  return decoded_[decoded_next_++];
}

std::optional<std::string> TerminalConsole::ReadLine() {
  Show(true);
  for (;;) {
    // Only a line with its end is an entry: a rest without one at the end
    // of the input is an entry cut off, not a choice.
    if (std::optional<std::string> line = lines_.Next(false)) return line;
    if (stdin_at_end_) return std::nullopt;
    char buffer[65536];
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      stdin_at_end_ = true;
      continue;
    }
    lines_.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

void TerminalConsole::DiscardTypeAhead() {
  if (tty_ == nullptr) return;
  tcflush(tty_->fd(), TCIFLUSH);
  tty_->TakeTypeAhead();
  ForgetInput();
}

void TerminalConsole::ForgetInput() {
  input_.clear();
  input_start_ = 0;
  decoder_ = KeyDecoder();
  decoded_ = DecodedKeys();
  decoded_next_ = 0;
}

void TerminalConsole::Beep() {
  if (tty_ != nullptr) tty_->Write("\a");
}

void TerminalConsole::WriteStandardOutput(std::string_view bytes) {
  // On the terminal the bytes start where the screen's writing position is.
  if (!output_redirected_) Show(true);
  WriteAll(1, bytes);
}

void TerminalConsole::SetEndLines(std::string_view lines) { paint_.SetEndLines(lines); }

void TerminalConsole::BeginHandOver() {
  if (tty_ == nullptr) return;
  ShowForHandOver();
  // The child writes in the screen's colours (bright white on magenta),
  // as the text screen's own command processor did; one that sets its own
  // colours does so over them.
  session_.HandOver(RenderColors(screen_.fg(), screen_.bg()));
}

void TerminalConsole::BeginAction() {
  session_.BeginAction();
  if (tty_ == nullptr || !session_.active()) return;
  // Keys typed after the choice's Enter and before the terminal watched
  // for Ctrl+C came as bytes: they stay for the menu, but a Ctrl+C among
  // them is the break-off of this action.
  for (std::size_t taken = 0; taken < 65536;) {  // a paste: the rest waits
    const std::size_t before = input_.size() - input_start_;
    if (!ReadInput(0)) break;
    const std::size_t after = input_.size() - input_start_;
    if (after == before) break;
    taken += after - before;
  }
  // A Ctrl+Z among them suspends now, as it would have a moment later.
  const std::size_t suspend = input_.find('\x1a', input_start_);
  if (suspend != std::string::npos) {
    input_.erase(suspend, 1);
    session_.Suspend();
  }
  const bool interrupt =
      input_.find('\x03', input_start_) != std::string::npos ||
      std::find(decoded_.begin() + decoded_next_, decoded_.end(), CtrlKey('C')) != decoded_.end();
  if (interrupt) session_.AskBreak();
}

bool TerminalConsole::BreakRequested() {
  if (session_.break_asked()) return true;
  // After a suspend the window shows the shell's lines: an action that
  // paints nothing of its own gets its screen back here.
  if (session_.resumed()) Show(true);
  return false;
}

std::optional<Position> TerminalConsole::EndHandOver() {
  if (tty_ == nullptr) return std::nullopt;
  session_.Resume();
  std::optional<Position> where = tty_->QueryCursorPosition(std::chrono::milliseconds(500));
  const std::string typed = session_.TakeTypedBefore() + tty_->TakeTypeAhead();
  if (input_start_ == input_.size()) {
    input_.clear();
    input_start_ = 0;
  }
  input_ += typed;
  // The child may have written anywhere, and the window may have changed.
  TakeWindowSize();
  if (where) {
    where->row = std::clamp(where->row, 1, kRows);
    where->column = std::clamp(where->column, 1, kColumns);
  }
  child_column_ = where ? where->column : 0;
  return where;
}

// The line goes out as plain text from the terminal's cursor, where the
// child left it: a model line would be painted over the child's output,
// which the model does not hold (and which may have scrolled the window).
std::optional<Key> TerminalConsole::AskBelowChildOutput(std::string_view line) {
  if (tty_ == nullptr || !session_.active() || paint_.window_too_small()) {
    return Console::AskBelowChildOutput(line);
  }
  std::string text = child_column_ == 1 ? "\r" : "\r\n";
  text += RenderColors(screen_.fg(), screen_.bg());
  text += line;
  tty_->Write(text);
  paint_.Hold(true);
  const std::optional<Key> key = ReadKey();
  paint_.Hold(false);
  paint_.FrameLost();
  return key;
}

}  // namespace common

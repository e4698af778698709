// Sequences this file sends itself (the frames come from renderer.cc):
//
// ESC [ ? 25 l     Hide the cursor: on taking the terminal (start, resume,
//                  end of a hand-over).
// ESC [ 0 m        Reset the colours: on giving the terminal to a child, so
//                  that its output is not painted in the screen's colours.
// ESC [ ? 25 h     Show the cursor: on giving the terminal to a child; the
//                  shape and place the last frame gave it stay.
// BEL (7)          The beep.
// RenderRestore()  On giving the terminal back for good (end, signal,
//                  suspend): colours reset, default cursor shape, visible.
// CAN (24)         Before RenderRestore in the signal handlers: cancels an
//                  escape sequence that the signal may have cut in two.
// ESC [ 6 n        The cursor position request (tty.cc).

#include "common/terminal.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "common/renderer.h"

namespace common {
namespace {

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kHandOverBytes[] = "\x1b[0m\x1b[?25h";

// Below this gap a Show(false) is skipped: about 30 frames a second are as
// much as the eye takes in while output pours in.
constexpr std::int64_t kPaintGapNs = 30'000'000;
// A lone Esc is told from the start of a sequence by this much silence.
constexpr int kEscTimeoutMs = 50;
// While idle the key wait wakes up this often, so that a signal that came
// just before the wait (resize, resume) is not left unpainted.
constexpr int kIdleWakeMs = 200;

// The ends by signal come first (SIGABRT: an exception that escaped main),
// then the faults, then the job-control and window signals.
constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT,  SIGQUIT,
                                   SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
                                   SIGILL,  SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];

// The one piece of global mutable state: what the signal handlers need to
// give the terminal back. Written by the session while no handler is
// installed, or by the handlers themselves.
struct SavedTerminal {
  int fd = -1;
  termios saved{};    // the mode found at the start
  termios entered{};  // the mode the session works in
  char restore[32] = {};
  std::size_t restore_length = 0;
  volatile sig_atomic_t active = 0;  // the session holds the terminal
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
  struct sigaction previous[kSignalCount];
};
SavedTerminal g_terminal;

// Async-signal-safe: write(2) only.
void WriteRaw(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe.
void GiveBackFromHandler() {
  if (!g_terminal.active) return;
  WriteRaw(g_terminal.fd, g_terminal.restore, g_terminal.restore_length);
  tcsetattr(g_terminal.fd, TCSADRAIN, &g_terminal.saved);
  g_terminal.active = 0;
}

void TakeAgainFromHandler() {
  tcsetattr(g_terminal.fd, TCSADRAIN, &g_terminal.entered);
  WriteRaw(g_terminal.fd, kHideCursor, sizeof kHideCursor - 1);
  g_terminal.active = 1;
  g_terminal.resumed = 1;
}

// The action the signal had before the session, for passing it on.
const struct sigaction* PreviousAction(int signal_number) {
  for (int i = 0; i < kSignalCount; ++i) {
    if (kHandledSignals[i] == signal_number) return &g_terminal.previous[i];
  }
  return nullptr;
}

void OnEnd(int signal_number, siginfo_t* info, void*) {
  GiveBackFromHandler();
  // The signal goes on to what it did before (the default: the end of the
  // process). A fault raised by an instruction comes again when the handler
  // returns; any other signal is raised again, and stays blocked until the
  // handler returns.
  sigaction(signal_number, PreviousAction(signal_number), nullptr);
  const bool fault = signal_number == SIGSEGV || signal_number == SIGBUS ||
                     signal_number == SIGFPE || signal_number == SIGILL;
  if (!fault || info == nullptr || info->si_code <= 0) raise(signal_number);
}

void OnStop(int) {
  const int saved_errno = errno;
  const bool held = g_terminal.active;
  GiveBackFromHandler();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until continued
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  struct sigaction again {};
  again.sa_handler = OnStop;
  sigfillset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  if (held) TakeAgainFromHandler();
  errno = saved_errno;
}

// A stop that the session did not see (SIGSTOP): the shell may have changed
// the mode meanwhile, and the screen is unknown.
void OnContinue(int) {
  const int saved_errno = errno;
  if (g_terminal.active) TakeAgainFromHandler();
  errno = saved_errno;
}

void OnResize(int) { g_terminal.resized = 1; }

void InstallHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    const int number = kHandledSignals[i];
    struct sigaction action {};
    sigfillset(&action.sa_mask);
    // Reads and waits come back with EINTR, so that a resize or a resume is
    // painted at once.
    action.sa_flags = 0;
    switch (number) {
      case SIGTSTP:
        action.sa_handler = OnStop;
        break;
      case SIGCONT:
        action.sa_handler = OnContinue;
        break;
      case SIGWINCH:
        action.sa_handler = OnResize;
        break;
      default:
        action.sa_sigaction = OnEnd;
        action.sa_flags = SA_SIGINFO;
    }
    sigaction(number, nullptr, &g_terminal.previous[i]);
    // A signal ignored when the program started (nohup, a background job)
    // stays ignored.
    if (g_terminal.previous[i].sa_handler == SIG_IGN &&
        (g_terminal.previous[i].sa_flags & SA_SIGINFO) == 0) {
      continue;
    }
    sigaction(number, &action, nullptr);
  }
}

void RemoveHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kHandledSignals[i], &g_terminal.previous[i], nullptr);
  }
}

// Byte by byte keys: no line mode, echo, signal keys, flow control or CR
// translation. The output processing stays, so that a child's "\n" and the
// report's CR LF behave as on a normal terminal.
termios RawMode(termios mode) {
  mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR |
                                         INPCK | ISTRIP | IXON);
  mode.c_cflag |= CS8;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

std::int64_t CoarseNowNs() {
  // The coarse clock costs a few nanoseconds; its resolution (a few
  // milliseconds) is enough for a 30 ms paint gap.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}


}  // namespace

TerminalSession::TerminalSession(Tty* tty, Mode mode) : tty_(tty), mode_(mode) {
  if (tty_ == nullptr) return;
  termios found{};
  if (tcgetattr(tty_->fd(), &found) != 0) {
    tty_ = nullptr;  // not a terminal after all: headless
    return;
  }
  g_terminal.fd = tty_->fd();
  g_terminal.saved = found;
  g_terminal.entered = mode_ == Mode::kRawKeys ? RawMode(found) : found;
  // CAN first: a signal may come in the middle of a frame's escape sequence,
  // which CAN cancels (in the ground state terminals ignore it).
  std::string restore = "\x18";
  restore += RenderRestore();
  g_terminal.restore_length =
      std::min(restore.size(), sizeof g_terminal.restore);
  std::memcpy(g_terminal.restore, restore.data(), g_terminal.restore_length);
  g_terminal.resized = 0;
  g_terminal.resumed = 0;
  InstallHandlers();
  handlers_installed_ = true;
  Enter();
}

TerminalSession::~TerminalSession() {
  Restore();
  if (handlers_installed_) RemoveHandlers();
}

void TerminalSession::Enter() {
  tcsetattr(tty_->fd(), TCSADRAIN, &g_terminal.entered);
  if (mode_ == Mode::kRawKeys) KeepTypedBefore();
  tty_->Write(kHideCursor);
  g_terminal.active = 1;
}

void TerminalSession::KeepTypedBefore() {
  const bool translated = (g_terminal.saved.c_iflag & ICRNL) != 0;
  char buffer[512];
  for (;;) {
    pollfd ready{tty_->fd(), POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) break;
    const ssize_t n = read(tty_->fd(), buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      typed_before_.push_back(translated && buffer[i] == '\n' ? '\r' : buffer[i]);
    }
    if (typed_before_.size() > 4096) break;  // a paste: the rest comes raw
  }
}

std::string TerminalSession::TakeTypedBefore() { return std::exchange(typed_before_, {}); }

void TerminalSession::Leave(std::string_view bytes) {
  if (tty_ == nullptr || !g_terminal.active) return;
  g_terminal.active = 0;
  tty_->Write(bytes);
  tcsetattr(tty_->fd(), TCSADRAIN, &g_terminal.saved);
}

void TerminalSession::Restore() { Leave(RenderRestore()); }

void TerminalSession::HandOver() { Leave(kHandOverBytes); }

void TerminalSession::Resume() {
  if (tty_ == nullptr || g_terminal.active) return;
  Enter();
}

bool TerminalSession::active() const {
  return tty_ != nullptr && g_terminal.active;
}

bool TerminalSession::TakeResized() {
  if (!g_terminal.resized) return false;
  g_terminal.resized = 0;
  return true;
}

bool TerminalSession::TakeResumed() {
  if (!g_terminal.resumed) return false;
  g_terminal.resumed = 0;
  return true;
}

void TerminalSession::Suspend() {
  // The whole process group stops, as on the terminal's own suspend key, so
  // that a shell waiting for this program gets its prompt back.
  if (tty_ != nullptr) kill(0, SIGTSTP);
}

void LineSplitter::Append(std::string_view bytes) {
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 65536) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<std::string> LineSplitter::Next(bool at_end) {
  if (skip_lf_ && start_ < buffer_.size()) {
    if (buffer_[start_] == '\n') ++start_;
    skip_lf_ = false;
  }
  const std::size_t end = buffer_.find_first_of("\r\n", start_);
  if (end != std::string::npos) {
    std::string line = buffer_.substr(start_, end - start_);
    start_ = end + 1;
    if (buffer_[end] == '\r') {
      if (start_ < buffer_.size()) {
        if (buffer_[start_] == '\n') ++start_;
      } else {
        skip_lf_ = true;
      }
    }
    return line;
  }
  if (at_end && start_ < buffer_.size()) {
    std::string line = buffer_.substr(start_);
    start_ = buffer_.size();
    return line;
  }
  return std::nullopt;
}

TerminalConsole::TerminalConsole(Tty* tty, TerminalSession& session)
    : tty_(session.tty() != nullptr ? tty : nullptr),
      session_(session),
      input_redirected_(!isatty(0)),
      output_redirected_(!isatty(1)) {
  if (tty_ == nullptr) return;
  input_ = session_.TakeTypedBefore();
  if (auto size = tty_->WindowSize()) {
    window_rows_ = size->row;
    window_columns_ = size->column;
  }
}

TerminalConsole::~TerminalConsole() { Show(true); }

void TerminalConsole::TakeSignalEvents() {
  if (session_.TakeResumed()) shown_valid_ = false;
  if (session_.TakeResized()) {
    if (auto size = tty_->WindowSize()) {
      window_rows_ = size->row;
      window_columns_ = size->column;
    }
    // Terminals rewrap or clear on a resize: the contents are unknown.
    shown_valid_ = false;
    too_small_shown_ = false;
  }
}

bool TerminalConsole::WindowTooSmall() const {
  return window_rows_ < kRows || window_columns_ < kColumns;
}

void TerminalConsole::Show(bool exact) {
  if (tty_ == nullptr || !session_.active()) return;
  TakeSignalEvents();
  if (WindowTooSmall()) {
    if (!too_small_shown_) {
      tty_->Write(RenderTooSmall(window_rows_, window_columns_));
      too_small_shown_ = true;
      shown_valid_ = false;
    }
    return;
  }
  if (shown_valid_ && screen_.version() == shown_version_ &&
      screen_.cursor_visible() == shown_.cursor_visible() &&
      screen_.cursor_shape() == shown_.cursor_shape()) {
    return;
  }
  if (!exact && CoarseNowNs() - last_paint_ns_ < kPaintGapNs) return;
  Paint();
}

void TerminalConsole::Paint() {
  tty_->Write(RenderFrame(screen_, shown_valid_ ? &shown_ : nullptr));
  shown_ = screen_;
  shown_valid_ = true;
  shown_version_ = screen_.version();
  last_paint_ns_ = CoarseNowNs();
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
    bool suspended = false;
    while (const std::optional<Key> key = NextDecodedKey()) {
      if (*key == CtrlKey('Z') &&
          session_.mode() == TerminalSession::Mode::kRawKeys) {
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

void TerminalConsole::BeginHandOver() {
  if (tty_ == nullptr) return;
  const bool visible = screen_.cursor_visible();
  const CursorShape shape = screen_.cursor_shape();
  screen_.SetCursorVisible(true);
  screen_.SetCursorShape(CursorShape::kUnderline);
  Show(true);
  screen_.SetCursorVisible(visible);
  screen_.SetCursorShape(shape);
  session_.HandOver();
}

std::optional<Position> TerminalConsole::EndHandOver() {
  if (tty_ == nullptr) return std::nullopt;
  session_.Resume();
  std::optional<Position> where =
      tty_->QueryCursorPosition(std::chrono::milliseconds(500));
  const std::string typed = session_.TakeTypedBefore() + tty_->TakeTypeAhead();
  if (input_start_ == input_.size()) {
    input_.clear();
    input_start_ = 0;
  }
  input_ += typed;
  // The child may have written anywhere, and the window may have changed.
  shown_valid_ = false;
  too_small_shown_ = false;
  if (auto size = tty_->WindowSize()) {
    window_rows_ = size->row;
    window_columns_ = size->column;
  }
  if (where) {
    where->row = std::clamp(where->row, 1, kRows);
    where->column = std::clamp(where->column, 1, kColumns);
  }
  return where;
}

}  // namespace common

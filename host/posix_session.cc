// Sequences this file sends itself:
//
// ESC [ ? 25 l     Hide the cursor: on taking the terminal (start, resume,
//                  end of a hand-over).
// ESC >            The numeric keypad in numeric mode (DECKPNM): on taking
//                  the terminal in the raw-key mode, so that a mode left by
//                  an earlier program does not change what the keypad
//                  sends. Never set back: numeric mode is every shell's.
// ESC [ 0 ; .. m   The colours the caller gives (the screen's own, from
//                  RenderColors): on giving the terminal to a child, which
//                  writes in them.
// ESC [ ? 25 h     Show the cursor: on giving the terminal to a child; the
//                  shape and place the last frame gave it stay.
// RenderLineBelow()  In the raw-key mode, before RenderRestore in the signal
//                  handlers (end, suspend): the shell's line below the
//                  screen (the console writes it at the end of a run).
// RenderRestore()  On giving the terminal back for good (end, signal,
//                  suspend): colours reset, default cursor shape, visible;
//                  after a child that had the terminal, when a signal ends
//                  the program meanwhile.
// CAN (24)         Before RenderRestore in the signal handlers: cancels an
//                  escape sequence that the signal may have cut in two.

#include "host/posix_session.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "common/renderer.h"
#include "host/posix_signals.h"

namespace common {
namespace {

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kNumericKeypad[] = "\x1b>";
constexpr char kShowCursor[] = "\x1b[?25h";

// The signals the session handles besides the ending ones (kEndingSignals,
// passed on after the terminal is given back): SIGABRT (an exception that
// escaped main) and the faults, given back and passed on likewise; the
// job-control and window signals; and the two that only make a write fail
// (a closed pipe, the file size limit): they are ignored, so that the write
// returns EPIPE or EFBIG and the program reports it and closes its files.
// kEndingSignal: as kEnd, but only over the default action; a program that
// set one up before the session (a profiler's SIGPROF, an embedding's
// SIGUSR1) keeps it.
enum class Handling { kEnd, kEndingSignal, kStop, kContinue, kResize, kIgnore };
constexpr struct {
  int number;
  Handling handling;
} kOwnSignals[] = {
    {SIGABRT, Handling::kEnd},      {SIGSEGV, Handling::kEnd},     {SIGBUS, Handling::kEnd},
    {SIGFPE, Handling::kEnd},       {SIGILL, Handling::kEnd},      {SIGTSTP, Handling::kStop},
    {SIGCONT, Handling::kContinue}, {SIGWINCH, Handling::kResize}, {SIGPIPE, Handling::kIgnore},
    {SIGXFSZ, Handling::kIgnore},
};

template <typename Each>
void ForEachHandledSignal(Each each) {
  ForEachEndingSignal([&each](int number) { each(number, Handling::kEndingSignal); });
  for (const auto& own : kOwnSignals) each(own.number, own.handling);
}

// The one piece of global mutable state: what the signal handlers need to
// give the terminal back. Written by the session while no handler is
// installed, or by the handlers themselves.
struct SavedTerminal {
  int fd = -1;
  termios saved{};        // the mode found at the start
  termios entered{};      // the mode the session works in
  char restore[48] = {};  // on giving the terminal back for good
  std::size_t restore_length = 0;
  char after_child[32] = {};  // on an end while a child has the terminal
  std::size_t after_child_length = 0;
  char clear[16] = {};  // erases the window (the request for a larger one)
  std::size_t clear_length = 0;
  volatile sig_atomic_t clear_on_leave = 0;
  volatile sig_atomic_t active = 0;       // the session holds the terminal
  volatile sig_atomic_t handed_over = 0;  // a child has it (HandOver)
  volatile sig_atomic_t in_action = 0;    // an action runs (BeginAction)
  volatile sig_atomic_t break_asked = 0;  // the interrupt key during it
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
  // Every ending signal is caught or ignored: none is at its default
  // action, the one that would cut a write to an ordinary file part way.
  volatile sig_atomic_t ending_caught = 0;
  termios action{};                 // the mode while an action runs
  struct sigaction previous[NSIG];  // by signal number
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
  if (g_terminal.clear_on_leave) WriteRaw(g_terminal.fd, g_terminal.clear, g_terminal.clear_length);
  tcsetattr(g_terminal.fd, TCSADRAIN, &g_terminal.saved);
  g_terminal.active = 0;
}

// Async-signal-safe. The end of the program while a child has the
// terminal: the child writes in the screen's colours and may have changed
// the mode, so the terminal gets the colours reset and the mode found at
// the start, as after any other end.
void TakeBackFromChild() {
  if (!g_terminal.handed_over) return;
  g_terminal.handed_over = 0;
  WriteRaw(g_terminal.fd, g_terminal.after_child, g_terminal.after_child_length);
  tcsetattr(g_terminal.fd, TCSADRAIN, &g_terminal.saved);
}

void TakeAgainFromHandler() {
  tcsetattr(g_terminal.fd, TCSADRAIN,
            g_terminal.in_action ? &g_terminal.action : &g_terminal.entered);
  WriteRaw(g_terminal.fd, kHideCursor, sizeof kHideCursor - 1);
  g_terminal.active = 1;
  g_terminal.resumed = 1;
}

// True when the terminal sent the signal (its interrupt key), not a
// process (kill, sigqueue).
bool FromTheTerminal(const siginfo_t* info) {
  if (info == nullptr || info->si_code == SI_USER || info->si_code == SI_QUEUE) return false;
#ifdef SI_TKILL
  if (info->si_code == SI_TKILL) return false;
#endif
  return true;
}

void OnEnd(int signal_number, siginfo_t* info, void*) {
  // The interrupt key during an action breaks the action off; the action
  // sees it between two records.
  if (signal_number == SIGINT && g_terminal.in_action && FromTheTerminal(info)) {
    g_terminal.break_asked = 1;
    return;
  }
  GiveBackFromHandler();
  TakeBackFromChild();
  g_terminal.ending_caught = 0;
  // The signal goes on to what it did before (the default: the end of the
  // process). A fault raised by an instruction comes again when the handler
  // returns; any other signal is raised again, and stays blocked until the
  // handler returns.
  sigaction(signal_number, &g_terminal.previous[signal_number], nullptr);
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

void Install(int number, Handling handling) {
  struct sigaction action {};
  sigfillset(&action.sa_mask);
  // Reads and waits come back with EINTR, so that a resize or a resume is
  // painted at once.
  action.sa_flags = 0;
  switch (handling) {
    case Handling::kStop: action.sa_handler = OnStop; break;
    case Handling::kContinue: action.sa_handler = OnContinue; break;
    case Handling::kResize: action.sa_handler = OnResize; break;
    case Handling::kIgnore: action.sa_handler = SIG_IGN; break;
    case Handling::kEnd:
    case Handling::kEndingSignal: action.sa_sigaction = OnEnd; action.sa_flags = SA_SIGINFO;
  }
  struct sigaction& previous = g_terminal.previous[number];
  sigaction(number, nullptr, &previous);
  // A signal ignored when the program started (nohup, a background job)
  // stays ignored.
  if (previous.sa_handler == SIG_IGN && (previous.sa_flags & SA_SIGINFO) == 0) return;
  const bool at_default = previous.sa_handler == SIG_DFL && (previous.sa_flags & SA_SIGINFO) == 0;
  if (handling == Handling::kEndingSignal && !at_default) return;
  sigaction(number, &action, nullptr);
}

void InstallHandlers() {
  ForEachHandledSignal(Install);
  g_terminal.ending_caught = 1;
}

void RemoveHandlers() {
  g_terminal.ending_caught = 0;
  ForEachHandledSignal(
      [](int number, Handling) { sigaction(number, &g_terminal.previous[number], nullptr); });
}

// Byte by byte keys: no line mode, echo, signal keys, flow control or CR
// translation. The output processing stays, so that a child's "\n" and the
// report's CR LF behave as on a normal terminal.
termios RawMode(termios mode) {
  mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  mode.c_cflag |= CS8;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

// While an action runs nobody reads the keys, so the terminal watches for
// the two that must act at once: Ctrl+C (the break-off, as SIGINT) and
// Ctrl+Z (the suspend, as SIGTSTP), the bytes the raw mode's keys have for
// them whatever the user's own settings. Every other key waits in the
// terminal's queue for the menu; nothing is flushed on either signal, and
// the quit key stays a key.
termios ActionMode(termios raw) {
  raw.c_lflag |= ISIG | NOFLSH;
  raw.c_cc[VINTR] = 0x03;
  raw.c_cc[VSUSP] = 0x1a;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  return raw;
}

// Copies `bytes` into a buffer of the saved state (cut to its size).
template <std::size_t N>
std::size_t Keep(char (&buffer)[N], std::string_view bytes) {
  const std::size_t length = std::min(bytes.size(), N);
  std::memcpy(buffer, bytes.data(), length);
  return length;
}

}  // namespace

TerminalSession::TerminalSession(Tty* tty, Mode mode) : tty_(tty), mode_(mode) {
  termios found{};
  if (tty_ != nullptr && tcgetattr(tty_->fd(), &found) != 0) {
    tty_ = nullptr;  // not a terminal after all: headless
  }
  g_terminal.active = 0;
  g_terminal.handed_over = 0;
  g_terminal.in_action = 0;
  g_terminal.break_asked = 0;
  g_terminal.resized = 0;
  g_terminal.resumed = 0;
  g_terminal.clear_on_leave = 0;
  // Headless too (cron, a service, setsid): the ending signals are passed
  // on as with a terminal, and a closed pipe or the size limit only makes
  // a write fail.
  InstallHandlers();
  handlers_installed_ = true;
  if (tty_ == nullptr) return;
  g_terminal.fd = tty_->fd();
  g_terminal.saved = found;
  g_terminal.entered = mode_ == Mode::kRawKeys ? RawMode(found) : found;
  g_terminal.action = ActionMode(g_terminal.entered);
  // CAN first: a signal may come in the middle of a frame's escape sequence,
  // which CAN cancels (in the ground state terminals ignore it). The raw
  // mode's screen is left as drawn, and the shell gets a line below it.
  std::string restore = "\x18";
  if (mode_ == Mode::kRawKeys) restore += RenderLineBelow();
  restore += RenderRestore();
  g_terminal.restore_length = Keep(g_terminal.restore, restore);
  g_terminal.after_child_length = Keep(g_terminal.after_child, "\x18" + RenderRestore());
  g_terminal.clear_length = Keep(g_terminal.clear, RenderClearWindow());
  Enter();
}

TerminalSession::~TerminalSession() {
  Restore();
  if (handlers_installed_) RemoveHandlers();
}

void TerminalSession::Enter() {
  tcsetattr(tty_->fd(), TCSADRAIN, &g_terminal.entered);
  if (mode_ == Mode::kRawKeys) {
    KeepTypedBefore();
    tty_->Write(kNumericKeypad);
  }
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

bool EndingSignalsCaught() { return g_terminal.ending_caught != 0; }

std::string TerminalSession::TakeTypedBefore() { return std::exchange(typed_before_, {}); }

void TerminalSession::Leave(std::string_view bytes) {
  if (tty_ == nullptr || !g_terminal.active) return;
  g_terminal.active = 0;
  tty_->Write(bytes);
  tcsetattr(tty_->fd(), TCSADRAIN, &g_terminal.saved);
}

void TerminalSession::Restore() { Leave(RenderRestore()); }

void TerminalSession::HandOver(std::string_view colours) {
  if (tty_ == nullptr || !g_terminal.active) return;
  // Set first: a signal that ends the program from here on gives the
  // terminal back from the child.
  g_terminal.handed_over = 1;
  Leave(std::string(colours) + kShowCursor);
}

void TerminalSession::Resume() {
  if (tty_ == nullptr || g_terminal.active) return;
  Enter();
  g_terminal.handed_over = 0;
}

void TerminalSession::BeginAction() {
  g_terminal.break_asked = 0;
  if (tty_ == nullptr || mode_ != Mode::kRawKeys || !g_terminal.active) return;
  g_terminal.in_action = 1;
  tcsetattr(tty_->fd(), TCSADRAIN, &g_terminal.action);
}

void TerminalSession::EndAction() {
  if (!g_terminal.in_action) return;
  g_terminal.in_action = 0;
  if (g_terminal.active) tcsetattr(tty_->fd(), TCSADRAIN, &g_terminal.entered);
}

bool TerminalSession::break_asked() const { return g_terminal.break_asked != 0; }

void TerminalSession::AskBreak() {
  if (g_terminal.in_action) g_terminal.break_asked = 1;
}

bool TerminalSession::resumed() const { return g_terminal.resumed != 0; }

bool TerminalSession::active() const { return tty_ != nullptr && g_terminal.active; }

void TerminalSession::ClearWindowOnLeave(bool clear) { g_terminal.clear_on_leave = clear ? 1 : 0; }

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

}  // namespace common

#pragma once
// The terminal session of the programs on POSIX: it owns the terminal's
// modes (RAII, signal-safe restore). The mains reach it through
// common/host.h; the console over it is host/posix_console.h.
//
// Typical use:
//   auto tty = common::Tty::OpenControlling();        // null: headless
//   common::TerminalSession session(tty.get(), common::TerminalSession::Mode::kRawKeys);
// quarlen keeps its terminal as is and only hides the cursor:
//   common::TerminalSession session(tty.get(), common::TerminalSession::Mode::kCooked);

#include <string>
#include <string_view>

#include "host/posix_tty.h"

namespace common {

// Owns the terminal's state. The constructor saves the terminal mode of
// `tty` (null: headless, no terminal is touched), enters the mode and hides
// the cursor; the raw-key mode also puts the keypad in numeric mode. It
// installs, with or without a terminal, handlers for every ending signal
// (host/posix_signals.h: SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGXCPU,
// SIGUSR1, ...; and SIGABRT and the faults, so that an uncaught exception
// or a crash leaves a usable terminal) that restore the saved mode, reset
// the colours and show the cursor (with async-signal-safe calls only; in
// the raw-key mode the shell also gets a line below the screen), also while
// a child has the terminal, and then pass the signal on to its previous
// action; a signal ignored at the start stays ignored.
// SIGPIPE and SIGXFSZ are ignored, so that a write to a closed pipe or
// beyond the file size limit fails (EPIPE, EFBIG) and is reported. SIGTSTP gives
// the terminal back before the process stops and SIGCONT takes it again (and
// asks for a full repaint); SIGWINCH is noted. The destructor restores
// everything (mode, colours reset, cursor visible in the terminal's default
// shape) and puts the previous signal handlers back; it is safe after
// Restore.
//
// Only one session may exist at a time: the signal handlers share one saved
// copy of the terminal state, the one piece of global state of the programs.
class TerminalSession {
 public:
  enum class Mode {
    kRawKeys,  // keys byte by byte: no line mode, echo, signals or flow control
    kCooked,   // the terminal's mode as found; only the cursor is hidden
  };

  TerminalSession(Tty* tty, Mode mode);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Gives the terminal back: the saved mode, colours reset, the cursor
  // visible in the terminal's default shape. Safe to call twice.
  void Restore();
  // Gives the terminal to a child program: the saved mode, the colours set
  // by the bytes `colours`, the cursor visible where and as the last frame
  // left it.
  void HandOver(std::string_view colours);
  // Takes the terminal again: the mode of construction, cursor hidden.
  void Resume();

  // Between these an action runs and nobody reads keys (raw-key mode with
  // a terminal only): Ctrl+C typed meanwhile is not a key but the break-off
  // (break_asked() true until the next BeginAction), Ctrl+Z suspends the
  // program, and every other key waits for the next read. EndAction is safe
  // without a BeginAction.
  void BeginAction();
  void EndAction();
  // A plain load of a flag: cheap enough to ask once per record.
  bool break_asked() const;
  // Breaks the running action off as Ctrl+C typed during it does (a Ctrl+C
  // typed before BeginAction and read since); nothing outside an action.
  void AskBreak();
  // True when a resume waits to be taken (TakeResumed), without taking it.
  bool resumed() const;

  Tty* tty() const { return tty_; }
  Mode mode() const { return mode_; }
  // True while the session holds the terminal (between Resume and Restore).
  bool active() const;

  // Events that came by signal since the last call, each reported once:
  // the window changed its size; the program was resumed after a stop (the
  // terminal's contents are then unknown).
  // Keys that were typed while the terminal was in its normal mode and
  // waited when the session took it (at the start, or back from the
  // command processor), with Enter as CR again: the normal mode turns CR
  // into LF as keys arrive, and LF is another key here. Handed over once.
  std::string TakeTypedBefore();
  bool TakeResized();
  bool TakeResumed();

  // While set, a signal that gives the terminal back also erases the
  // window and puts the cursor at its top-left, so that the shell starts on
  // a clean line: the window shows the request for a larger one.
  void ClearWindowOnLeave(bool clear);

  // Stops the process as the terminal's suspend key would (the session gives
  // the terminal back first and takes it again when continued). Used when
  // the raw mode delivers the suspend key as a byte.
  void Suspend();

 private:
  void Enter();
  void Leave(std::string_view bytes);

  void KeepTypedBefore();
  Tty* tty_;
  Mode mode_;
  bool handlers_installed_ = false;
  std::string typed_before_;
};

// True while a session's handlers are installed: every ending signal is
// then caught (or was ignored from the start), none at its default action.
// A write to an ordinary file is cut part way only by a signal that kills
// the process on the spot; a caught one waits until the write returns.
bool EndingSignalsCaught();

}  // namespace common

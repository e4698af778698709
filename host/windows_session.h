#pragma once
// The console session of the programs on Windows: it owns the console's
// modes and cursor (RAII, restored on every way out). The mains reach it
// through common/host.h; fixer's console over it is
// host/windows_console.h.

#include <windows.h>

#include <string_view>

namespace common {

// Owns the console's state. The constructor reaches the console through
// standard input and output when they are the console, else through CONIN$
// and CONOUT$ (as /dev/tty on POSIX, so the screen is drawn even when
// standard output is redirected); without a console it is headless and
// does nothing. It saves the input mode, the output mode and the cursor,
// enters the mode and hides the cursor.
//
// Ctrl+C and Ctrl+Break reach the session through the console's control
// handler: they set break_event() (in kRawKeys Ctrl+C is a key as well,
// except while an action runs), and are ignored while the console is
// handed over. Closing the window, logging off and shutting down restore
// the console before the process ends, also while a child has it; so does
// a crash (the unhandled exception filter) and an abort. The destructor
// restores everything; it is safe after Restore.
//
// Only one session may exist at a time: the handlers share one saved copy
// of the console's state, the one piece of global state of the programs.
class ConsoleSession {
 public:
  enum class Mode {
    kRawKeys,  // key events one by one: no line input, echo or Ctrl+C signal
    kCooked,   // the console's modes as found; only the cursor is hidden
  };

  explicit ConsoleSession(Mode mode);
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  // Gives the console back: the saved modes, the cursor as found. Safe to
  // call twice.
  void Restore();
  // Gives the console to a child program: the saved modes, the cursor
  // visible where the last frame left it.
  void HandOver();
  // Takes the console again: the mode of construction, cursor hidden.
  void Resume();

  bool headless() const { return output_ == INVALID_HANDLE_VALUE; }
  Mode mode() const { return mode_; }
  bool active() const;
  HANDLE input() const { return input_; }
  HANDLE output() const { return output_; }
  // Between these an action runs and nobody reads keys (kRawKeys only):
  // Ctrl+C and Ctrl+Break typed meanwhile are the break-off (break_asked()
  // true until the next BeginAction); other keys wait in the console's
  // input. EndAction is safe without a BeginAction.
  void BeginAction();
  void EndAction();
  // A plain load of a flag: cheap enough to ask once per record.
  bool break_asked() const;
  // Breaks the running action off as Ctrl+C typed during it does (a
  // Ctrl+C typed before BeginAction and read since); nothing outside one.
  void AskBreak();
  // Set (manual reset) by Ctrl+C or Ctrl+Break outside a hand-over.
  HANDLE break_event() const;
  // True, once, when a break came since the last call.
  bool TakeBreak();

 private:
  void Enter();
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  bool close_input_ = false;
  bool close_output_ = false;
  Mode mode_;
  bool installed_ = false;
};

// True when `handle` is a console (GetConsoleMode answers): NUL is a
// character device too, so the file type cannot tell.
bool IsConsoleHandle(HANDLE handle);

// Writes all of `bytes` to `handle` as they are; false when a write fails.
bool WriteAllTo(HANDLE handle, std::string_view bytes);

}  // namespace common

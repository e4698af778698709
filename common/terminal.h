#pragma once
// The terminal shell of the programs: the session that owns the terminal's
// modes (RAII, signal-safe restore) and the console that shows the screen
// model on the controlling terminal and reads its keys.
//
// Typical use (fixer's main):
//   auto tty = common::Tty::OpenControlling();        // null: headless
//   common::TerminalSession session(tty.get(), common::TerminalSession::Mode::kRawKeys);
//   common::TerminalConsole console(tty.get(), session);
//   ... run the menu on `console` ...
//   console.Show(true);                               // the last frame, exact
// quarlen keeps its terminal as is and only hides the cursor:
//   common::TerminalSession session(tty.get(), common::TerminalSession::Mode::kCooked);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/keys.h"
#include "common/screen.h"
#include "common/tty.h"

namespace common {

// Owns the terminal's state. The constructor saves the terminal mode of
// `tty` (null: does nothing at all, headless), enters the mode and hides the
// cursor. It installs handlers for SIGTERM, SIGHUP, SIGINT and SIGQUIT (and
// SIGABRT and the faults, so that an uncaught exception or a crash leaves a
// usable terminal) that restore the saved mode, reset the colours and show
// the cursor (with async-signal-safe calls only) and then pass the signal on
// to its previous action; a signal ignored at the start stays ignored. SIGTSTP gives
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
  // Gives the terminal to a child program: the saved mode and colours reset,
  // the cursor visible where and as the last frame left it.
  void HandOver();
  // Takes the terminal again: the mode of construction, cursor hidden.
  void Resume();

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

// Splits redirected standard input into lines: CR, LF or CR LF end a line
// (a CR LF split across two reads is still one line end), a line may hold
// any other bytes, and a last line without a line end is a line. Pure.
class LineSplitter {
 public:
  void Append(std::string_view bytes);
  // The next complete line, without its end; nullopt when none is complete.
  // With `at_end` the rest of the input (when not empty) is the last line.
  std::optional<std::string> Next(bool at_end);

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool skip_lf_ = false;  // the last line ended with CR: an LF next is its end
};

// The console of the quote converter over a real terminal, or headless when
// `tty` is null.
//
// Show paints the screen model on the terminal, sending only changed cells;
// Show(false) paints at most about every 30 ms while output pours in.
// After a hand-over, a resume or a resize the whole screen is painted. A
// window smaller than 80x25 shows a request for a larger one instead and the
// screen comes back when it is enlarged.
//
// ReadKey reads the terminal (never standard input). In the raw mode the
// suspend key (Ctrl+Z) arrives as a byte: it suspends the program as the
// terminal would, and no key is returned for it.
//
// input_redirected() and output_redirected() are read once, at
// construction, from standard input and output. ReadLine reads standard
// input in large blocks.
class TerminalConsole : public Console {
 public:
  TerminalConsole(Tty* tty, TerminalSession& session);
  // Shows the screen exactly one last time.
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  Screen& screen() override { return screen_; }
  void Show(bool exact) override;
  bool input_redirected() const override { return input_redirected_; }
  bool output_redirected() const override { return output_redirected_; }
  std::optional<Key> ReadKey() override;
  std::optional<std::string> ReadLine() override;
  void DiscardTypeAhead() override;
  void Beep() override;
  void WriteStandardOutput(std::string_view bytes) override;
  void BeginHandOver() override;
  std::optional<Position> EndHandOver() override;

 private:
  void TakeSignalEvents();
  bool WindowTooSmall() const;
  void Paint();
  // Waits up to `timeout_ms` for terminal bytes and appends them to input_.
  // False when the terminal hung up.
  bool ReadInput(int timeout_ms);
  // The next key of the bytes read so far; nullopt when they hold no more.
  std::optional<Key> NextDecodedKey();

  Tty* tty_;
  TerminalSession& session_;
  Screen screen_;
  Screen shown_;               // what the terminal shows, when shown_valid_
  bool shown_valid_ = false;
  std::uint64_t shown_version_ = ~std::uint64_t{0};
  std::int64_t last_paint_ns_ = 0;
  int window_rows_ = kRows;
  int window_columns_ = kColumns;
  bool too_small_shown_ = false;
  bool input_redirected_ = false;
  bool output_redirected_ = false;
  KeyDecoder decoder_;
  DecodedKeys decoded_;        // keys decoded, not yet handed out
  std::size_t decoded_next_ = 0;
  std::string input_;          // terminal bytes not yet decoded
  std::size_t input_start_ = 0;
  LineSplitter lines_;
  bool stdin_at_end_ = false;
};

}  // namespace common

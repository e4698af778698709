#pragma once
// fixer's console on POSIX: shows the screen model on the
// controlling terminal and reads its keys, within a terminal session. The
// mains reach it through common/host.h.
//
// Typical use:
//   auto tty = common::Tty::OpenControlling();        // null: headless
//   common::TerminalSession session(tty.get(), common::TerminalSession::Mode::kRawKeys);
//   common::TerminalConsole console(tty.get(), session);
//   ... run the menu on `console` ...
//   console.Show(true);                               // the last frame, exact

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/keys.h"
#include "common/line_splitter.h"
#include "common/paint_rule.h"
#include "common/screen.h"
#include "host/posix_session.h"
#include "host/posix_tty.h"

namespace common {

// fixer's console over a real terminal, or headless when
// `tty` is null.
//
// Show paints the screen model on the terminal, sending only changed cells;
// Show(false) paints at most about every 30 ms while output pours in.
// After a hand-over, a resume or a resize the whole screen is painted. A
// window of 80x24 shows rows 1 to 24. A window smaller than that shows a
// request for a larger one instead, keys typed meanwhile are dropped, and
// the screen comes back when it is enlarged; a run that ends while the
// request is shown erases it and writes the end lines (SetEndLines) from
// the window's top-left.
//
// Without a terminal (null `tty`) output_redirected() is true: the fatal
// report then goes to standard output.
//
// ReadKey reads the terminal (never standard input). In the raw mode the
// suspend key (Ctrl+Z) arrives as a byte: it suspends the program as the
// terminal would, and no key is returned for it. During an action the
// terminal itself turns Ctrl+C and Ctrl+Z into signals (the session's
// BeginAction); a Ctrl+C read before that and not yet handed out breaks
// the action off as well.
//
// When the console ends, the screen stays as last shown and the shell gets
// a line of its own below it (RenderLineBelow).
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
  void SetEndLines(std::string_view lines) override;
  void BeginHandOver() override;
  std::optional<Position> EndHandOver() override;
  std::optional<Key> AskBelowChildOutput(std::string_view line) override;
  void BeginAction() override;
  void EndAction() override { session_.EndAction(); }
  bool BreakRequested() override;

 private:
  void TakeSignalEvents();
  // Asks the terminal for its size after a change.
  void TakeWindowSize();
  // Waits up to `timeout_ms` for terminal bytes and appends them to input_.
  // False when the terminal hung up.
  bool ReadInput(int timeout_ms);
  // The next key of the bytes read so far; nullopt when they hold no more.
  std::optional<Key> NextDecodedKey();
  // Drops the terminal bytes read and the keys decoded, not yet handed out.
  void ForgetInput();

  Tty* tty_;
  TerminalSession& session_;
  Screen screen_;
  PaintRule paint_;       // what the terminal shows, and when to paint
  int child_column_ = 0;  // where the child left the cursor; 0: not known
  bool input_redirected_ = false;
  bool output_redirected_ = false;
  KeyDecoder decoder_;
  DecodedKeys decoded_;  // keys decoded, not yet handed out
  std::size_t decoded_next_ = 0;
  std::string input_;  // terminal bytes not yet decoded
  std::size_t input_start_ = 0;
  LineSplitter lines_;
  bool stdin_at_end_ = false;
};

}  // namespace common

#pragma once
// fixer's screen and keyboard: the screen model, a display that shows it,
// keys (or lines when standard input is redirected), the beep, standard
// output for the fatal report, and the hand-over of the terminal to the
// command processor. quarlen draws no screen: its reports go through
// common::HostReportLine.
//
// Each host has one (TerminalConsole in host/posix_console.h,
// WindowsConsole in host/windows_console.h; a new host adds
// host/NAME_console.h), reached through common::HostScreenConsole
// (common/host.h); when they paint is common/paint_rule.h. The tests use
// tests/support/fake_console.h; tests/support/console_contract.h is the
// contract every host's console meets.

#include <optional>
#include <string>
#include <string_view>

#include "common/keys.h"
#include "common/position.h"
#include "common/screen.h"

namespace common {

class Console {
 public:
  virtual ~Console() = default;

  virtual Screen& screen() = 0;

  // Shows the screen model. With `exact` false it may skip painting to keep
  // a bounded rate while output pours in; with `exact` true what the screen
  // shows afterwards is the model.
  virtual void Show(bool exact) = 0;

  // True when keys do not come from a terminal: the entry then reads lines.
  virtual bool input_redirected() const = 0;
  // True when the fatal report cannot be drawn on the shown screen: standard
  // output is not the console, or there is no console to show the screen
  // on (no controlling terminal). The report's bytes then go to standard
  // output.
  virtual bool output_redirected() const = 0;

  // Waits for one key (showing the screen exactly first). nullopt when the
  // keyboard is gone (the terminal hung up).
  virtual std::optional<Key> ReadKey() = 0;
  // Reads one line of redirected standard input, without its line end (CR,
  // LF or CR LF). nullopt at the end of the input, also when a rest without
  // a line end is left there.
  virtual std::optional<std::string> ReadLine() = 0;
  // Discards every key typed so far.
  virtual void DiscardTypeAhead() = 0;
  virtual void Beep() = 0;

  // Writes the bytes to standard output as they are.
  virtual void WriteStandardOutput(std::string_view bytes) = 0;

  // Plain lines (each ended by CR LF) that the console writes on the
  // terminal after the run, when its last frame cannot be shown there (a
  // window too small for the screen), so that they still reach the user:
  // the fatal report's lines. A later call replaces them.
  virtual void SetEndLines(std::string_view lines) = 0;

  // An action (a split, the bond fix) runs between these; nobody reads keys
  // meanwhile. Ctrl+C (and Ctrl+Break) typed during it, or typed after the
  // choice and not yet read, break it off: BreakRequested() is then true
  // until the next BeginAction. Every other key waits for the next ReadKey.
  // EndAction is safe without a BeginAction. A console without a keyboard
  // never breaks off.
  virtual void BeginAction() {}
  virtual void EndAction() {}
  // Asked between two records of an action, so it must cost next to
  // nothing: a flag read; on a terminal that was suspended and resumed, the
  // screen is painted again first.
  virtual bool BreakRequested() { return false; }

  // Hands the terminal to a child program: shows the screen exactly, puts
  // the cursor at the writing position as a visible underline, and restores
  // the normal terminal mode.
  virtual void BeginHandOver() = 0;
  // Takes the terminal back (raw mode, cursor hidden) and returns where the
  // child left the cursor, when that can be read; the next Show repaints the
  // whole screen.
  virtual std::optional<Position> EndHandOver() = 0;
  // After EndHandOver, before anything is shown: writes `line` below what
  // the child left in the window, as its own output would go on (from the
  // row after its cursor, in the screen's colours), and waits for one key
  // with the window left as it is, the screen model not painted over it;
  // the next Show repaints the whole screen. nullopt when the keyboard is
  // gone. This one writes the line on the model at the writing position
  // (a new row unless at column 1) and reads a key: for a console that
  // shows nothing but the model.
  virtual std::optional<Key> AskBelowChildOutput(std::string_view line) {
    Screen& model = screen();
    if (model.column() != 1 || model.pending()) model.LineEnd();
    model.Write(line);
    return ReadKey();
  }

 protected:
  // Shows the screen exactly with the cursor as a visible underline at the
  // writing position, as a child program is handed the screen; the
  // model's cursor is left as it was.
  void ShowForHandOver() {
    Screen& model = screen();
    const bool visible = model.cursor_visible();
    const CursorShape shape = model.cursor_shape();
    model.SetCursorVisible(true);
    model.SetCursorShape(CursorShape::kUnderline);
    Show(true);
    model.SetCursorVisible(visible);
    model.SetCursorShape(shape);
  }
};

}  // namespace common

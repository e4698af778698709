#pragma once
// fixer's console on Windows: shows the screen model in
// the console's cells and reads its key events, within a console session.
// The mains reach it through common/host.h.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/line_splitter.h"
#include "common/paint_rule.h"
#include "common/screen.h"
#include "host/windows_session.h"

namespace common {

// Show writes the rows that changed with WriteConsoleOutputW at the top of
// the visible window of the screen buffer, so that the last screen stays
// in the buffer's history when the program ends; Show(false) paints at most
// about every 30 ms. The cursor is the writing position, its shape and
// visibility set through SetConsoleCursorInfo. A window of 24 rows shows
// rows 1 to 24; a smaller one shows a request for a larger one instead,
// keys wait until it is enlarged, and the end lines (SetEndLines) are
// written in its place at the end. After a hand-over the whole screen is
// painted.
//
// ReadKey reads the console's key events (never standard input); Ctrl+C
// and Ctrl+Break both give Ctrl+C. During an action the control handler
// takes Ctrl+C and Ctrl+Break as the break-off (the session's
// BeginAction); a Ctrl+C already among the keys not yet read breaks the
// action off as well. When the console ends, the screen stays as shown and
// the shell gets a line of its own below it. input_redirected() and
// output_redirected() are read once, at construction, with GetConsoleMode.
// ReadLine reads standard input in large blocks.
class WindowsConsole : public Console {
 public:
  explicit WindowsConsole(ConsoleSession& session);
  // Shows the screen exactly one last time.
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  Screen& screen() override { return screen_; }
  void Show(bool exact) override;
  bool input_redirected() const override { return input_redirected_; }
  bool output_redirected() const override { return output_redirected_; }
  std::optional<Key> ReadKey() override;
  std::optional<std::string> ReadLine() override;
  void DiscardTypeAhead() override;
  void Beep() override;
  void WriteStandardOutput(std::string_view bytes) override;
  void SetEndLines(std::string_view lines) override { paint_.SetEndLines(lines); }
  void BeginHandOver() override;
  std::optional<Position> EndHandOver() override;
  std::optional<Key> AskBelowChildOutput(std::string_view line) override;
  void BeginAction() override;
  void EndAction() override { session_.EndAction(); }
  bool BreakRequested() override { return session_.break_asked(); }

 private:
  struct Window {
    int top = 0;  // the buffer's row of the window's first row, from 0
    int left = 0;
    int rows = kRows;
    int columns = kColumns;
  };
  std::optional<Window> VisibleWindow() const;
  void AskWindow(bool exact);
  void ForgetWindow();
  void ShowTooSmall(const Window& window);
  void ClearWindow(const Window& window);
  void Paint(const Window& window);
  void PlaceCursor(const Window& window, int rows);
  // Waits up to `timeout_ms` for console events and turns their keys into
  // pending_. False when the console is gone.
  bool ReadEvents(DWORD timeout_ms);

  ConsoleSession& session_;
  bool headless_;
  Screen screen_;
  PaintRule paint_;  // what the console shows, and when to paint
  Window window_;    // the visible window as last asked, when window_known_
  bool window_known_ = false;
  ULONGLONG window_asked_ms_ = 0;
  bool input_redirected_ = false;
  bool output_redirected_ = false;
  std::deque<Key> pending_;
  LineSplitter lines_;
  bool stdin_at_end_ = false;
};

}  // namespace common

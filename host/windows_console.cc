#include "host/windows_console.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/console_cells.h"
#include "common/console_key_events.h"
#include "common/renderer.h"

namespace common {
namespace {

// A Show(false) asks for the window at most this often: the size comes
// from a call to the console, and the split shows every record.
constexpr ULONGLONG kWindowAskGapMs = kPaintGapNs / 1'000'000;
// While idle the key wait wakes up this often, to catch a window that
// changed its size without an event (the window, not the buffer).
constexpr DWORD kIdleWakeMs = 200;
// The cursor's height in per cent of the cell: the PC's underline and its
// half-height block.
constexpr DWORD kUnderlineSize = 25;
constexpr DWORD kHalfBlockSize = 50;

CHAR_INFO CharInfoOf(const Cell& cell) {
  const ConsoleCell console_cell = ConsoleCellOf(cell);
  CHAR_INFO info{};
  info.Char.UnicodeChar = static_cast<WCHAR>(console_cell.glyph);
  info.Attributes = console_cell.attribute;
  return info;
}

void WriteWide(HANDLE handle, std::u16string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const auto length = static_cast<DWORD>(std::min<std::size_t>(text.size(), 4096));
    if (!WriteConsoleW(handle, text.data(), length, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

std::int64_t NowNs() { return static_cast<std::int64_t>(GetTickCount64()) * 1'000'000; }

}  // namespace

WindowsConsole::WindowsConsole(ConsoleSession& session)
    : session_(session),
      headless_(session.headless()),
      input_redirected_(!IsConsoleHandle(GetStdHandle(STD_INPUT_HANDLE))),
      output_redirected_(headless_ || !IsConsoleHandle(GetStdHandle(STD_OUTPUT_HANDLE))) {}

WindowsConsole::~WindowsConsole() {
  Show(true);
  if (headless_ || !session_.active() || !window_known_) return;
  switch (paint_.AtEnd()) {
    case EndStep::kLineBelow:
      // The shell's line below the screen, in the colours found at the
      // start: from the start of the last painted row, a line end.
      SetConsoleCursorPosition(session_.output(),
                               COORD{static_cast<SHORT>(window_.left),
                                     static_cast<SHORT>(window_.top + paint_.frame_rows() - 1)});
      session_.Restore();
      WriteWide(session_.output(), Cp437TextToUtf16(kLineForTheShell));
      break;
    case EndStep::kEndLines:
      // The request for a larger window goes, and what the screen could not
      // show is written as plain lines.
      ClearWindow(window_);
      SetConsoleCursorPosition(session_.output(), COORD{static_cast<SHORT>(window_.left),
                                                        static_cast<SHORT>(window_.top)});
      WriteWide(session_.output(), Cp437TextToUtf16(paint_.end_lines()));
      break;
  }
}

std::optional<WindowsConsole::Window> WindowsConsole::VisibleWindow() const {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(session_.output(), &info)) return std::nullopt;
  Window window;
  window.top = info.srWindow.Top;
  window.left = info.srWindow.Left;
  window.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  window.columns = info.srWindow.Right - info.srWindow.Left + 1;
  return window;
}

// Asked on every exact Show, and at most once per kWindowAskGapMs else: a
// window that changed without an event (the window, not the buffer) is
// seen within that.
void WindowsConsole::AskWindow(bool exact) {
  const ULONGLONG now = GetTickCount64();
  if (!exact && window_known_ && now - window_asked_ms_ < kWindowAskGapMs) return;
  const std::optional<Window> window = VisibleWindow();
  window_known_ = window.has_value();
  if (!window) return;
  window_ = *window;
  window_asked_ms_ = now;
  paint_.WindowIs(window_.rows, window_.columns);
}

// The window's contents are unknown and its size is asked again: a
// request still needed is shown again.
void WindowsConsole::ForgetWindow() {
  window_known_ = false;
  paint_.WindowChanged(window_.rows, window_.columns);
}

void WindowsConsole::ClearWindow(const Window& window) {
  for (int row = 0; row < window.rows; ++row) {
    const COORD at{static_cast<SHORT>(window.left), static_cast<SHORT>(window.top + row)};
    DWORD done = 0;
    FillConsoleOutputCharacterW(session_.output(), L' ', window.columns, at, &done);
    FillConsoleOutputAttribute(session_.output(), ConsoleAttribute(7, 0), window.columns, at,
                               &done);
  }
}

void WindowsConsole::Show(bool exact) {
  if (headless_ || !session_.active() || paint_.held()) return;
  AskWindow(exact);
  if (!window_known_) return;
  switch (paint_.Decide(screen_, exact, NowNs())) {
    case PaintStep::kNothing: return;
    case PaintStep::kRequest:
      ShowTooSmall(window_);
      paint_.RequestShown();
      return;
    case PaintStep::kFrame:
      Paint(window_);
      paint_.FramePainted(screen_, NowNs());
      return;
  }
}

void WindowsConsole::ShowTooSmall(const Window& window) {
  const SizeRequest request = TooSmallRequest(window.rows, window.columns);
  CONSOLE_CURSOR_INFO cursor{kUnderlineSize, FALSE};
  SetConsoleCursorInfo(session_.output(), &cursor);
  ClearWindow(window);
  if (request.text.empty()) return;
  const std::u16string text = Cp437TextToUtf16(request.text);
  const COORD at{static_cast<SHORT>(window.left + request.column - 1),
                 static_cast<SHORT>(window.top + request.row - 1)};
  DWORD done = 0;
  WriteConsoleOutputCharacterW(session_.output(), reinterpret_cast<const WCHAR*>(text.data()),
                               static_cast<DWORD>(text.size()), at, &done);
}

// Each run of changed rows is one write of its cells. A window of 24 rows
// leaves out row 25, which only ever holds the frame's bottom line.
void WindowsConsole::Paint(const Window& window) {
  std::array<CHAR_INFO, kRows * kColumns> cells;
  const Screen* shown = paint_.shown();
  const int rows = paint_.frame_rows();
  int row = 1;
  while (row <= rows) {
    const auto same = [&](int r) {
      for (int column = 1; column <= kColumns; ++column) {
        if (!(screen_.at(r, column) == shown->at(r, column))) return false;
      }
      return true;
    };
    if (shown != nullptr && same(row)) {
      ++row;
      continue;
    }
    const int first = row;
    while (row <= rows && !(shown != nullptr && same(row))) {
      for (int column = 1; column <= kColumns; ++column) {
        cells[(row - first) * kColumns + column - 1] = CharInfoOf(screen_.at(row, column));
      }
      ++row;
    }
    SMALL_RECT rect{static_cast<SHORT>(window.left), static_cast<SHORT>(window.top + first - 1),
                    static_cast<SHORT>(window.left + kColumns - 1),
                    static_cast<SHORT>(window.top + row - 2)};
    WriteConsoleOutputW(session_.output(), cells.data(),
                        COORD{kColumns, static_cast<SHORT>(row - first)}, COORD{0, 0}, &rect);
  }
  PlaceCursor(window, rows);
}

void WindowsConsole::PlaceCursor(const Window& window, int rows) {
  CONSOLE_CURSOR_INFO cursor{};
  cursor.dwSize =
      screen_.cursor_shape() == CursorShape::kHalfBlock ? kHalfBlockSize : kUnderlineSize;
  cursor.bVisible = screen_.cursor_visible() ? TRUE : FALSE;
  // Hidden or not, the cursor stands at the writing position: where it is
  // when the console is given back. The pending place after column 80 shows
  // in column 80, a row below the painted ones on the last of them.
  const int column = std::min(screen_.column(), kColumns);
  const int row = std::min(screen_.row(), rows);
  SetConsoleCursorPosition(session_.output(), COORD{static_cast<SHORT>(window.left + column - 1),
                                                    static_cast<SHORT>(window.top + row - 1)});
  SetConsoleCursorInfo(session_.output(), &cursor);
}

bool WindowsConsole::ReadEvents(DWORD timeout_ms) {
  const HANDLE waits[] = {session_.input(), session_.break_event()};
  const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, timeout_ms);
  if (woke == WAIT_FAILED) return false;
  if (session_.TakeBreak()) {
    pending_.push_back(CtrlKey('C'));
    return true;
  }
  if (woke != WAIT_OBJECT_0) return true;  // the idle wake
  std::array<INPUT_RECORD, 64> records;
  DWORD got = 0;
  if (!ReadConsoleInputW(session_.input(), records.data(), records.size(), &got)) return false;
  for (DWORD i = 0; i < got; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      ForgetWindow();
      continue;
    }
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    const std::optional<Key> key =
        KeyOfConsoleEvent({event.wVirtualKeyCode, static_cast<char16_t>(event.uChar.UnicodeChar),
                           event.dwControlKeyState});
    if (!key) continue;
    for (WORD n = 0; n < std::max<WORD>(event.wRepeatCount, 1); ++n) pending_.push_back(*key);
  }
  return true;
}

std::optional<Key> WindowsConsole::ReadKey() {
  if (headless_) return std::nullopt;
  for (;;) {
    Show(true);
    if (!session_.active()) return std::nullopt;
    // Keys wait while the window is too small to show the screen.
    if (!pending_.empty() && !paint_.window_too_small()) {
      const Key key = pending_.front();
      pending_.pop_front();
      return key;
    }
    if (!ReadEvents(kIdleWakeMs)) return std::nullopt;
  }
}

std::optional<std::string> WindowsConsole::ReadLine() {
  Show(true);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  for (;;) {
    // Only a line with its end is an entry: a rest without one at the end
    // of the input is an entry cut off, not a choice.
    if (std::optional<std::string> line = lines_.Next(false)) return line;
    if (stdin_at_end_) return std::nullopt;
    std::vector<char> buffer(65536);
    DWORD got = 0;
    if (!ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) ||
        got == 0) {
      stdin_at_end_ = true;
      continue;
    }
    lines_.Append(std::string_view(buffer.data(), got));
  }
}

void WindowsConsole::DiscardTypeAhead() {
  if (headless_) return;
  FlushConsoleInputBuffer(session_.input());
  pending_.clear();
  session_.TakeBreak();
}

void WindowsConsole::Beep() {
  if (!headless_) WriteWide(session_.output(), u"\a");
}

void WindowsConsole::WriteStandardOutput(std::string_view bytes) {
  if (output_redirected_ || headless_) {
    WriteAllTo(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
    return;
  }
  // On the console the text starts at the writing position, in the
  // screen's colours, its code page 437 bytes shown as their glyphs.
  Show(true);
  if (const std::optional<Window> window = VisibleWindow()) {
    const int column = std::min(screen_.column(), kColumns);
    SetConsoleCursorPosition(session_.output(),
                             COORD{static_cast<SHORT>(window->left + column - 1),
                                   static_cast<SHORT>(window->top + screen_.row() - 1)});
  }
  SetConsoleTextAttribute(session_.output(), ConsoleAttribute(screen_.fg(), screen_.bg()));
  WriteWide(session_.output(), Cp437TextToUtf16(bytes));
}

void WindowsConsole::BeginHandOver() {
  if (headless_) return;
  ShowForHandOver();
  session_.HandOver();
  // The child writes in the screen's colours (bright white on magenta), as
  // the text screen's own command processor did.
  SetConsoleTextAttribute(session_.output(), ConsoleAttribute(screen_.fg(), screen_.bg()));
}

void WindowsConsole::BeginAction() {
  session_.BeginAction();
  if (headless_ || !session_.active()) return;
  // A Ctrl+C typed after the choice and before the handler took it over
  // waits among the keys: read or not yet, it is the break-off. The other
  // keys stay for the menu.
  const bool read = std::find(pending_.begin(), pending_.end(), CtrlKey('C')) != pending_.end();
  std::array<INPUT_RECORD, 256> records;
  DWORD got = 0;
  bool waiting = false;
  if (PeekConsoleInputW(session_.input(), records.data(), records.size(), &got)) {
    for (DWORD i = 0; i < got && !waiting; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
      waiting =
          KeyOfConsoleEvent({event.wVirtualKeyCode, static_cast<char16_t>(event.uChar.UnicodeChar),
                             event.dwControlKeyState}) == CtrlKey('C');
    }
  }
  if (read || waiting) session_.AskBreak();
}

std::optional<Position> WindowsConsole::EndHandOver() {
  if (headless_) return std::nullopt;
  session_.Resume();
  ForgetWindow();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(session_.output(), &info)) return std::nullopt;
  Position where;
  where.row = std::clamp(info.dwCursorPosition.Y - info.srWindow.Top + 1, 1, kRows);
  where.column = std::clamp(info.dwCursorPosition.X - info.srWindow.Left + 1, 1, kColumns);
  return where;
}

// The line goes out as plain text from the console's cursor, where the
// child left it: a model line would be painted over the child's output,
// which the model does not hold (and which may have scrolled the window).
std::optional<Key> WindowsConsole::AskBelowChildOutput(std::string_view line) {
  if (headless_ || !session_.active()) return Console::AskBelowChildOutput(line);
  CONSOLE_SCREEN_BUFFER_INFO info;
  const bool at_start =
      GetConsoleScreenBufferInfo(session_.output(), &info) && info.dwCursorPosition.X == 0;
  SetConsoleTextAttribute(session_.output(), ConsoleAttribute(screen_.fg(), screen_.bg()));
  WriteWide(session_.output(),
            Cp437TextToUtf16(std::string(at_start ? "" : "\r\n") + std::string(line)));
  paint_.Hold(true);
  const std::optional<Key> key = ReadKey();
  paint_.Hold(false);
  paint_.FrameLost();
  return key;
}

}  // namespace common

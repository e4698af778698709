#include "host/windows_session.h"

#include <algorithm>
#include <csignal>

namespace common {
namespace {

// What the handlers need to give the console back: the handles, the modes
// and the cursor found at the start, and whether the session holds the
// console now. The handlers run on a thread of their own (control events)
// or at a crash, so the flags are interlocked.
struct SavedConsole {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  bool input_mode_known = false;
  CONSOLE_CURSOR_INFO cursor{25, TRUE};
  WORD text_attribute = 0x07;  // the colours text is written in
  DWORD entered_input_mode = 0;
  volatile LONG active = 0;
  volatile LONG handed_over = 0;
  volatile LONG in_action = 0;    // an action runs (BeginAction)
  volatile LONG break_asked = 0;  // Ctrl+C or Ctrl+Break during it
  HANDLE break_event = nullptr;
  LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;
  void (*previous_abort)(int) = SIG_DFL;
};
SavedConsole g_console;

// Raw keys: key events as they come, Ctrl+C among them; the window's size
// changes reported as events. Quick edit and insert mode are kept as found.
constexpr DWORD kRawOff = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                          ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;

void SetCursorVisible(bool visible) {
  CONSOLE_CURSOR_INFO info = g_console.cursor;
  info.bVisible = visible ? TRUE : FALSE;
  SetConsoleCursorInfo(g_console.output, &info);
}

// Gives the console back as found (the child of a hand-over, too, writes
// in the colours found); only calls that are safe from a control
// handler's thread or an exception filter.
void RestoreSaved() {
  if (InterlockedExchange(&g_console.active, 0) == 0) return;
  if (g_console.input_mode_known) SetConsoleMode(g_console.input, g_console.input_mode);
  SetConsoleMode(g_console.output, g_console.output_mode);
  SetConsoleCursorInfo(g_console.output, &g_console.cursor);
  SetConsoleTextAttribute(g_console.output, g_console.text_attribute);
}

// The end of the program while a child has the console: the child wrote
// in the screen's colours and may have changed the modes, so the console
// gets the colours and modes found at the start back.
void TakeBackFromChild() {
  if (InterlockedExchange(&g_console.handed_over, 0) == 0) return;
  if (g_console.input_mode_known) SetConsoleMode(g_console.input, g_console.input_mode);
  SetConsoleMode(g_console.output, g_console.output_mode);
  SetConsoleTextAttribute(g_console.output, g_console.text_attribute);
}

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // While a child has the console the key is the child's alone.
      if (g_console.handed_over == 0 && g_console.break_event != nullptr) {
        if (g_console.in_action != 0) InterlockedExchange(&g_console.break_asked, 1);
        SetEvent(g_console.break_event);
      }
      return TRUE;
    default:
      // Close, log-off, shut-down: the process ends after the handlers.
      RestoreSaved();
      TakeBackFromChild();
      return FALSE;
  }
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  RestoreSaved();
  if (g_console.previous_filter != nullptr) return g_console.previous_filter(exception);
  return EXCEPTION_CONTINUE_SEARCH;
}

// An exception that escaped main ends in abort(), which raises SIGABRT
// first; the run ends when the handler returns.
void OnAbort(int) { RestoreSaved(); }

HANDLE OpenDevice(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

bool IsConsoleHandle(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

bool WriteAllTo(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto length = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!WriteFile(handle, bytes.data(), length, &written, nullptr) || written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

ConsoleSession::ConsoleSession(Mode mode) : mode_(mode) {
  output_ = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!IsConsoleHandle(output_)) {
    output_ = OpenDevice(L"CONOUT$");
    close_output_ = output_ != INVALID_HANDLE_VALUE;
    if (!IsConsoleHandle(output_)) {
      if (close_output_) CloseHandle(output_);
      output_ = INVALID_HANDLE_VALUE;
      close_output_ = false;
      return;  // headless
    }
  }
  input_ = GetStdHandle(STD_INPUT_HANDLE);
  if (!IsConsoleHandle(input_)) {
    input_ = OpenDevice(L"CONIN$");
    close_input_ = input_ != INVALID_HANDLE_VALUE;
  }
  g_console.input = input_;
  g_console.output = output_;
  g_console.input_mode_known = GetConsoleMode(input_, &g_console.input_mode) != 0;
  GetConsoleMode(output_, &g_console.output_mode);
  GetConsoleCursorInfo(output_, &g_console.cursor);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(output_, &info)) g_console.text_attribute = info.wAttributes;
  g_console.entered_input_mode =
      mode_ == Mode::kRawKeys
          ? ((g_console.input_mode & ~kRawOff) | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS)
          : g_console.input_mode;
  g_console.break_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_console.handed_over = 0;
  g_console.in_action = 0;
  g_console.break_asked = 0;
  SetConsoleCtrlHandler(OnControl, TRUE);
  g_console.previous_filter = SetUnhandledExceptionFilter(OnCrash);
  g_console.previous_abort = std::signal(SIGABRT, OnAbort);
  installed_ = true;
  Enter();
}

ConsoleSession::~ConsoleSession() {
  Restore();
  if (installed_) {
    SetConsoleCtrlHandler(OnControl, FALSE);
    SetUnhandledExceptionFilter(g_console.previous_filter);
    std::signal(SIGABRT, g_console.previous_abort);
    CloseHandle(g_console.break_event);
    g_console = SavedConsole{};
  }
  if (close_input_) CloseHandle(input_);
  if (close_output_) CloseHandle(output_);
}

void ConsoleSession::Enter() {
  if (g_console.input_mode_known) SetConsoleMode(input_, g_console.entered_input_mode);
  SetCursorVisible(false);
  InterlockedExchange(&g_console.active, 1);
}

void ConsoleSession::Restore() {
  if (!headless()) RestoreSaved();
}

void ConsoleSession::HandOver() {
  if (headless()) return;
  InterlockedExchange(&g_console.handed_over, 1);
  RestoreSaved();
  SetCursorVisible(true);
}

void ConsoleSession::Resume() {
  if (headless()) return;
  Enter();
  InterlockedExchange(&g_console.handed_over, 0);
}

void ConsoleSession::BeginAction() {
  InterlockedExchange(&g_console.break_asked, 0);
  if (headless() || mode_ != Mode::kRawKeys || g_console.active == 0) return;
  InterlockedExchange(&g_console.in_action, 1);
  // Ctrl+C reaches the control handler, as Ctrl+Break always does, instead
  // of waiting among the keys that nobody reads now.
  if (g_console.input_mode_known) {
    SetConsoleMode(input_, g_console.entered_input_mode | ENABLE_PROCESSED_INPUT);
  }
}

void ConsoleSession::EndAction() {
  if (InterlockedExchange(&g_console.in_action, 0) == 0) return;
  if (g_console.input_mode_known && g_console.active != 0) {
    SetConsoleMode(input_, g_console.entered_input_mode);
  }
}

bool ConsoleSession::break_asked() const { return g_console.break_asked != 0; }

void ConsoleSession::AskBreak() {
  if (g_console.in_action != 0) InterlockedExchange(&g_console.break_asked, 1);
}

bool ConsoleSession::active() const { return !headless() && g_console.active != 0; }

HANDLE ConsoleSession::break_event() const { return g_console.break_event; }

bool ConsoleSession::TakeBreak() {
  if (g_console.break_event == nullptr) return false;
  if (WaitForSingleObject(g_console.break_event, 0) != WAIT_OBJECT_0) return false;
  ResetEvent(g_console.break_event);
  return true;
}

}  // namespace common

// The console's contract (tests/support/console_contract.h) against the
// Windows console: keys go into the console's input as key events
// (WriteConsoleInputW), so no decoding of terminal bytes by whatever shows
// the console stands between the test and the program, and the cells are
// read back from the screen buffer (ReadConsoleOutputW).
//
// It needs a console. Where the tests run without one (ctest's pipes under
// Wine) it is skipped, and scripts/test_windows.sh runs it once more in a
// console of its own, with CONSOLE_CONTRACT_REQUIRED set: there a missing
// console fails it.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <memory>

#include "host/windows_console.h"
#include "host/windows_session.h"
#include "tests/support/console_contract.h"

namespace testing_support {
namespace {

INPUT_RECORD KeyRecord(const common::ConsoleKeyEvent& event, bool down) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = event.virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = static_cast<WCHAR>(event.character);
  record.Event.KeyEvent.dwControlKeyState = event.control_state;
  return record;
}

class ConsoleEventRig : public ConsoleRig {
 public:
  ConsoleEventRig()
      : session_(std::make_unique<common::ConsoleSession>(common::ConsoleSession::Mode::kRawKeys)) {
    if (session_->headless()) return;
    // The window of 80x25 at the buffer's top.
    const HANDLE output = session_->output();
    SetConsoleScreenBufferSize(output, COORD{80, 25});
    const SMALL_RECT window{0, 0, 79, 24};
    SetConsoleWindowInfo(output, TRUE, &window);
    FlushConsoleInputBuffer(session_->input());
    console_ = std::make_unique<common::WindowsConsole>(*session_);
  }
  ~ConsoleEventRig() override {
    console_.reset();
    session_.reset();
  }
  bool open() const { return console_ != nullptr; }

  common::Console& console() override { return *console_; }

  // The key pressed and let go, as the keyboard gives it.
  void Type(const ContractKey& key) override {
    const INPUT_RECORD records[] = {KeyRecord(key.event, true), KeyRecord(key.event, false)};
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(session_->input(), records, 2, &written));
    ASSERT_EQ(2u, written);
  }

  ShownCell CellAt(int row, int column) override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(session_->output(), &info)) return {};
    const auto x = static_cast<SHORT>(info.srWindow.Left + column - 1);
    const auto y = static_cast<SHORT>(info.srWindow.Top + row - 1);
    CHAR_INFO cell{};
    SMALL_RECT rect{x, y, x, y};
    if (!ReadConsoleOutputW(session_->output(), &cell, COORD{1, 1}, COORD{0, 0}, &rect)) return {};
    return ShownCell{static_cast<char32_t>(cell.Char.UnicodeChar), cell.Attributes & 0x0F,
                     (cell.Attributes >> 4) & 0x0F};
  }

 private:
  std::unique_ptr<common::ConsoleSession> session_;
  std::unique_ptr<common::WindowsConsole> console_;
};

bool ConsoleRequired() { return std::getenv("CONSOLE_CONTRACT_REQUIRED") != nullptr; }

TEST(WindowsConsoleContractTest, KeysInAreTheTableKeys) {
  ConsoleEventRig rig;
  if (!rig.open() && ConsoleRequired()) FAIL() << "no console";
  if (!rig.open()) GTEST_SKIP() << "no console";
  ExpectContractKeys(rig);
}

TEST(WindowsConsoleContractTest, CellsOutAreTheTableCells) {
  ConsoleEventRig rig;
  if (!rig.open() && ConsoleRequired()) FAIL() << "no console";
  if (!rig.open()) GTEST_SKIP() << "no console";
  ExpectContractCells(rig);
}

}  // namespace
}  // namespace testing_support

// A small program for the terminal's end-to-end tests: the cleared magenta
// screen with a double-line frame, drawn through the screen model and the
// terminal console.
//
//   terminal_probe          shows the keys typed (row 12) with the cursor
//                           visible at (14, 10); "q" ends it, "h" hands the
//                           terminal to a child that writes a line, then
//                           shows where the child left the cursor (row 13),
//                           "t" throws an exception that nothing catches
//   terminal_probe --wait   draws the screen with the cursor hidden and
//                           waits for a signal

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/screen.h"
#include "host/posix_console.h"

extern char** environ;

namespace {

void DrawFrame(common::Screen& screen) {
  screen.SetColors(15, 5, 15);
  screen.Clear();
  for (int column = 2; column < common::kColumns; ++column) {
    screen.SetPosition(1, column);
    screen.WriteChar(205);
    screen.SetPosition(common::kRows, column);
    screen.WriteChar(205);
  }
  for (int row = 2; row < common::kRows; ++row) {
    screen.SetPosition(row, 1);
    screen.WriteChar(186);
    screen.SetPosition(row, common::kColumns);
    screen.WriteChar(186);
  }
  const struct {
    int row, column;
    std::uint8_t ch;
  } kCorners[] = {{1, 1, 201},
                  {1, common::kColumns, 187},
                  {common::kRows, 1, 200},
                  {common::kRows, common::kColumns, 188}};
  for (const auto& corner : kCorners) {
    screen.SetPosition(corner.row, corner.column);
    screen.WriteChar(corner.ch);
  }
  screen.SetPosition(5, 31);
  screen.Write("Terminal probe");
}

void RunChild() {
  char* args[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                  const_cast<char*>("printf 'child wrote this\\n'"), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, args, environ) != 0) return;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void ShowText(common::Screen& screen, int row, std::string_view text) {
  screen.SetPosition(row, 3);
  std::string padded(text);
  padded.resize(40, ' ');
  screen.Write(padded);
}

int ShowKeys(common::TerminalConsole& console) {
  common::Screen& screen = console.screen();
  for (;;) {
    screen.SetPosition(14, 10);
    screen.SetCursorVisible(true);
    const std::optional<common::Key> key = console.ReadKey();
    screen.SetCursorVisible(false);
    if (!key || *key == common::CharKey('q')) return 0;
    if (*key == common::CharKey('t')) throw std::runtime_error("uncaught");
    if (*key == common::CharKey('h')) {
      screen.SetPosition(20, 1);
      console.BeginHandOver();
      RunChild();
      const std::optional<common::Position> where = console.EndHandOver();
      ShowText(
          screen, 13,
          where ? "child left " + std::to_string(where->row) + "," + std::to_string(where->column)
                : std::string("child left unknown"));
      continue;
    }
    ShowText(screen, 12, "Key: " + common::KeyName(*key));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool wait = argc > 1 && std::string_view(argv[1]) == "--wait";
  auto tty = common::Tty::OpenControlling();
  common::TerminalSession session(tty.get(), common::TerminalSession::Mode::kRawKeys);
  common::TerminalConsole console(tty.get(), session);
  DrawFrame(console.screen());
  if (!wait) return ShowKeys(console);
  console.Show(true);
  for (;;) pause();
}

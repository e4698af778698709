#include "host/posix_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pseudo_terminal.h"

// The console over a pseudo-terminal: the test holds the terminal's far end,
// where the painted bytes arrive and the typed bytes come from.
class PtyConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int slave = -1;
    ASSERT_TRUE(testing_support::OpenPseudoTerminal(&master_, &slave));
    SetWindow(25, 80);
    tty_ = common::Tty::FromDescriptor(slave);
    ASSERT_NE(nullptr, tty_);
    session_ = std::make_unique<common::TerminalSession>(tty_.get(),
                                                         common::TerminalSession::Mode::kRawKeys);
    console_ = std::make_unique<common::TerminalConsole>(tty_.get(), *session_);
    Drain();
  }
  void TearDown() override {
    console_.reset();
    session_.reset();
    tty_.reset();
    if (master_ >= 0) close(master_);
  }

  void SetWindow(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // Types `bytes` and waits (up to a few seconds) until the terminal end
  // can read them: the pseudo-terminal hands them on asynchronously, and a
  // sequence cut by a slow delivery would read as a pause. (In line mode
  // nothing is readable before a line end: no wait then.)
  void Type(std::string_view bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(master_, bytes.data(), bytes.size()));
    termios mode{};
    tcgetattr(tty_->fd(), &mode);
    if ((mode.c_lflag & ICANON) != 0) return;
    for (int i = 0; i < 5000; ++i) {
      int ready = 0;
      if (ioctl(tty_->fd(), FIONREAD, &ready) != 0 || ready >= static_cast<int>(bytes.size())) {
        return;
      }
      usleep(1000);
    }
  }
  // Everything painted since the last call.
  std::string Drain() {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    char buffer[65536];
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  static bool FullFrame(const std::string& painted) {
    return painted.find("\x1b[2J") != std::string::npos;
  }

  int master_ = -1;
  std::unique_ptr<common::Tty> tty_;
  std::unique_ptr<common::TerminalSession> session_;
  std::unique_ptr<common::TerminalConsole> console_;
};

TEST_F(PtyConsoleTest, RawModeWhileHeldAndTheFoundModeAfterwards) {
  termios mode{};
  ASSERT_EQ(0, tcgetattr(tty_->fd(), &mode));
  EXPECT_EQ(0u, mode.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_EQ(0u, mode.c_iflag & (ICRNL | IXON));
  EXPECT_NE(0u, mode.c_oflag & OPOST);
  session_->Restore();
  session_->Restore();  // twice is harmless
  ASSERT_EQ(0, tcgetattr(tty_->fd(), &mode));
  EXPECT_NE(0u, mode.c_lflag & ICANON);
  EXPECT_NE(0u, mode.c_lflag & ECHO);
  EXPECT_NE(0u, mode.c_iflag & ICRNL);
  EXPECT_EQ("\x1b[0m\x1b[0 q\x1b[?25h", Drain());
  session_->Resume();
  ASSERT_EQ(0, tcgetattr(tty_->fd(), &mode));
  EXPECT_EQ(0u, mode.c_lflag & ICANON);
  // The keypad back in numeric mode, whatever a program meanwhile left.
  EXPECT_EQ("\x1b>\x1b[?25l", Drain());
}

TEST_F(PtyConsoleTest, PaintsWholeFirstThenOnlyChanges) {
  common::Screen& screen = console_->screen();
  screen.SetColors(15, 5, 15);
  screen.Clear();
  console_->Show(false);  // the first paint is never held back
  EXPECT_TRUE(FullFrame(Drain()));
  console_->Show(true);
  EXPECT_EQ("", Drain()) << "nothing changed, nothing sent";
  screen.SetPosition(3, 4);
  screen.Write("Q");
  console_->Show(true);
  const std::string change = Drain();
  EXPECT_FALSE(FullFrame(change));
  EXPECT_NE(std::string::npos, change.find("\x1b[3;4H")) << change;
  EXPECT_NE(std::string::npos, change.find('Q'));
}

TEST_F(PtyConsoleTest, KeysSplitAcrossReadsAndEscAtTheEnd) {
  Type("a\x1b[");
  EXPECT_EQ(std::optional(common::CharKey('a')), console_->ReadKey());
  Type("D\x1b");
  EXPECT_EQ(std::optional(common::NamedKey(common::KeyCode::kLeft)), console_->ReadKey());
  // Nothing follows the Esc: after the pause it is the Esc key.
  EXPECT_EQ(std::optional(common::NamedKey(common::KeyCode::kEsc)), console_->ReadKey());
  Type("\r\x03");
  EXPECT_EQ(std::optional(common::NamedKey(common::KeyCode::kEnter)), console_->ReadKey());
  EXPECT_EQ(std::optional(common::CtrlKey('C')), console_->ReadKey());
  // Esc and a key in one read are two keys, handed out one by one.
  Type(
      "\x1b"
      "2\x1b[");
  EXPECT_EQ(std::optional(common::NamedKey(common::KeyCode::kEsc)), console_->ReadKey());
  EXPECT_EQ(std::optional(common::CharKey('2')), console_->ReadKey());
  EXPECT_EQ(std::optional(common::NamedKey(common::KeyCode::kEsc)), console_->ReadKey());
  EXPECT_EQ(std::optional(common::CharKey('[')), console_->ReadKey());
}

TEST_F(PtyConsoleTest, DiscardDropsTypedKeys) {
  Type("xyz\x1b[");
  EXPECT_EQ(std::optional(common::CharKey('x')), console_->ReadKey());
  console_->DiscardTypeAhead();
  Type("k");
  EXPECT_EQ(std::optional(common::CharKey('k')), console_->ReadKey());
}

TEST_F(PtyConsoleTest, HangUpEndsTheKeys) {
  close(master_);
  master_ = -1;
  EXPECT_EQ(std::nullopt, console_->ReadKey());
}

TEST_F(PtyConsoleTest, HandOverAndBack) {
  console_->screen().SetColors(15, 5, 15);
  console_->screen().SetPosition(20, 1);
  console_->BeginHandOver();
  const std::string given = Drain();
  // The cursor shown as an underline at the writing position, the screen's
  // colours in force (bright white on magenta), the shape kept.
  EXPECT_NE(std::string::npos, given.find("\x1b[20;1H")) << given;
  EXPECT_NE(std::string::npos, given.find("\x1b[3 q")) << given;
  EXPECT_TRUE(given.ends_with("\x1b[0;97;45m\x1b[?25h")) << given;
  termios mode{};
  ASSERT_EQ(0, tcgetattr(tty_->fd(), &mode));
  EXPECT_NE(0u, mode.c_lflag & ICANON);
  // The "child" ends; keys typed meanwhile wait, Enter as the normal mode
  // made it (LF), and come before the position report, which the terminal
  // sends when asked and which lies beyond the 80x25 screen here.
  Type("5\r");
  std::string asked;
  std::thread terminal([&] {
    for (int i = 0; i < 5000 && asked.find("\x1b[6n") == std::string::npos; ++i) {
      asked += Drain();
      usleep(1000);
    }
    const std::string report = "\x1b[31;99R";
    ASSERT_EQ(static_cast<ssize_t>(report.size()), write(master_, report.data(), report.size()));
  });
  const std::optional<common::Position> back = console_->EndHandOver();
  terminal.join();
  EXPECT_EQ(std::optional(common::Position{25, 80}), back);
  EXPECT_NE(std::string::npos, asked.find("\x1b[6n"));
  EXPECT_EQ(std::optional(common::CharKey('5')), console_->ReadKey());
  EXPECT_EQ(std::optional(common::NamedKey(common::KeyCode::kEnter)), console_->ReadKey());
  EXPECT_TRUE(FullFrame(Drain())) << "the child may have written anywhere";
}

TEST_F(PtyConsoleTest, NoPositionReportMeansUnknown) {
  console_->BeginHandOver();
  EXPECT_EQ(std::nullopt, console_->EndHandOver());
}

TEST_F(PtyConsoleTest, CursorQueryKeepsTypeAheadInLineMode) {
  session_->Restore();
  Type("ab\x1b[12;34Rc");
  EXPECT_EQ(std::optional(common::Position{12, 34}),
            tty_->QueryCursorPosition(std::chrono::milliseconds(2000)));
  EXPECT_EQ("abc", tty_->TakeTypeAhead());
  EXPECT_EQ("", tty_->TakeTypeAhead());
  termios mode{};
  ASSERT_EQ(0, tcgetattr(tty_->fd(), &mode));
  EXPECT_NE(0u, mode.c_lflag & ECHO) << "the mode of before is back";
}

TEST_F(PtyConsoleTest, SmallWindowGetsTheRequestUntilEnlarged) {
  console_->Show(true);
  Drain();
  SetWindow(20, 60);
  // The resize arrives as SIGWINCH for the terminal's foreground group; the
  // test process is not in it, so it raises the signal itself.
  raise(SIGWINCH);
  console_->Show(true);
  EXPECT_NE(std::string::npos, Drain().find("Please enlarge the window to 80x25 (now 60x20)"));
  console_->screen().Write("more");
  console_->Show(true);
  EXPECT_EQ("", Drain()) << "no frame into a window too small";
  SetWindow(25, 80);
  raise(SIGWINCH);
  console_->Show(true);
  const std::string painted = Drain();
  EXPECT_TRUE(FullFrame(painted));
  EXPECT_NE(std::string::npos, painted.find("more"));
}

TEST_F(PtyConsoleTest, WindowOf24RowsPaintsRows1To24) {
  SetWindow(24, 80);
  raise(SIGWINCH);
  common::Screen& screen = console_->screen();
  screen.SetPosition(25, 1);
  screen.Write("bottom");
  screen.SetPosition(24, 1);
  screen.Write("last");
  console_->Show(true);
  const std::string painted = Drain();
  EXPECT_EQ(std::string::npos, painted.find("Please enlarge")) << painted;
  EXPECT_NE(std::string::npos, painted.find("last")) << painted;
  EXPECT_EQ(std::string::npos, painted.find("bottom")) << painted;
}

TEST_F(PtyConsoleTest, KeysTypedWhileTheWindowIsTooSmallAreDropped) {
  SetWindow(20, 60);
  raise(SIGWINCH);
  console_->Show(true);
  Drain();
  Type("1\r");
  std::optional<common::Key> key;
  std::thread reader([&] { key = console_->ReadKey(); });
  usleep(300'000);  // the console reads and drops them meanwhile
  SetWindow(25, 80);
  raise(SIGWINCH);  // the screen comes back at the next wake-up
  usleep(300'000);
  // Written without Type's wait: the reader takes the byte at once.
  ASSERT_EQ(1, write(master_, "6", 1));
  reader.join();
  EXPECT_EQ(std::optional(common::CharKey('6')), key);
  EXPECT_TRUE(FullFrame(Drain()));
}

TEST_F(PtyConsoleTest, EndWhileTheWindowIsTooSmallErasesTheRequest) {
  SetWindow(20, 60);
  raise(SIGWINCH);
  console_->Show(true);
  Drain();
  console_->SetEndLines("Disk full in module FIXER\r\n");
  console_.reset();
  // (The terminal's output processing adds a CR before the LF.)
  EXPECT_EQ("\x1b[0m\x1b[2J\x1b[HDisk full in module FIXER\r\r\n", Drain());
}

// The last frame stays and the shell's line follows it, below the screen.
TEST_F(PtyConsoleTest, EndGivesTheShellALineBelowTheScreen) {
  console_->screen().SetColors(15, 5, 15);
  console_->screen().Clear();
  console_->Show(true);
  Drain();
  console_.reset();
  // (The terminal's output processing adds a CR before the LF.)
  EXPECT_EQ("\x1b[0m\x1b[25;1H\r\r\n", Drain());
}

// During an action the terminal itself watches for Ctrl+C and Ctrl+Z;
// what was typed after the choice and before that is looked through: a
// Ctrl+C there breaks the action off, and the other keys wait for the menu.
TEST_F(PtyConsoleTest, CtrlCTypedJustBeforeTheActionBreaksItOff) {
  Type("2\x03");
  console_->BeginAction();
  termios mode{};
  ASSERT_EQ(0, tcgetattr(tty_->fd(), &mode));
  EXPECT_NE(0u, mode.c_lflag & ISIG);
  EXPECT_EQ(0x03, mode.c_cc[VINTR]);
  EXPECT_EQ(0x1a, mode.c_cc[VSUSP]);
  EXPECT_TRUE(console_->BreakRequested());
  console_->EndAction();
  ASSERT_EQ(0, tcgetattr(tty_->fd(), &mode));
  EXPECT_EQ(0u, mode.c_lflag & ISIG);
  EXPECT_TRUE(console_->BreakRequested()) << "until the next action";
}

TEST_F(PtyConsoleTest, KeysTypedDuringAnActionWaitForTheMenu) {
  Type("7");
  console_->BeginAction();
  Type("6\r");
  EXPECT_FALSE(console_->BreakRequested());
  console_->EndAction();
  EXPECT_FALSE(console_->BreakRequested());
  EXPECT_EQ(std::optional(common::CharKey('7')), console_->ReadKey());
  EXPECT_EQ(std::optional(common::CharKey('6')), console_->ReadKey());
  EXPECT_EQ(std::optional(common::NamedKey(common::KeyCode::kEnter)), console_->ReadKey());
}

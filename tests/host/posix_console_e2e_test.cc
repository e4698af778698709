// The terminal session and console run in a real terminal (a tmux pane)
// by the probe program: the framed screen, the keys, and the terminal given
// back after signals, an uncaught exception, a suspension and a hand-over.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/tmux_terminal.h"

namespace {

using testing_support::ExpectTerminalGivenBack;
using testing_support::kDefaultColor;
using testing_support::RunThenShowTerminal;
using testing_support::TmuxCursor;
using testing_support::TmuxScreen;
using testing_support::TmuxTerminal;

constexpr const char* kProbe = TERMINAL_PROBE_BINARY;

TEST(TmuxCaptureTest, ColoursAndCharactersPerCell) {
  const TmuxScreen screen = testing_support::ParseCapture(
      "\x1b[97m\x1b[45m\xe2\x95\x94\xe2\x95\x90x\n"  // ╔═x bright white on magenta
      "y\x1b[39m\x1b[49mz\x1b[31;104mr\x1b[0m \n"    // colours carry over the row end
      "\x1b[38;5;13m\x1b[48;5;1mq\n",
      3, 4);
  EXPECT_EQ("\xe2\x95\x94\xe2\x95\x90x ", screen.Row(1));
  EXPECT_EQ((testing_support::TmuxCell{"\xe2\x95\x94", 15, 5}), screen.at(1, 1));
  EXPECT_EQ((testing_support::TmuxCell{"x", 15, 5}), screen.at(1, 3));
  EXPECT_EQ((testing_support::TmuxCell{" ", kDefaultColor, kDefaultColor}), screen.at(1, 4));
  EXPECT_EQ((testing_support::TmuxCell{"y", 15, 5}), screen.at(2, 1));
  EXPECT_EQ((testing_support::TmuxCell{"z", kDefaultColor, kDefaultColor}), screen.at(2, 2));
  // SGR 31 is red (palette 4), SGR 104 bright blue (palette 9).
  EXPECT_EQ((testing_support::TmuxCell{"r", 4, 9}), screen.at(2, 3));
  EXPECT_EQ((testing_support::TmuxCell{" ", kDefaultColor, kDefaultColor}), screen.at(2, 4));
  // 256-colour 13 is bright magenta, 1 red.
  EXPECT_EQ((testing_support::TmuxCell{"q", 13, 4}), screen.at(3, 1));
  EXPECT_EQ("\xe2\x95\x90x", screen.Span(1, 2, 2));
  EXPECT_TRUE(screen.SpanColors(1, 1, 3, 15, 5));
  EXPECT_FALSE(screen.SpanColors(1, 1, 4, 15, 5));
  EXPECT_FALSE(screen.SpanColors(1, 3, 3, 15, 5)) << "beyond the row";
}

// What the probe draws: the double-line frame round a magenta screen.
void ExpectFramedScreen(const TmuxScreen& screen) {
  ASSERT_EQ(25, screen.rows);
  ASSERT_EQ(80, screen.columns);
  EXPECT_EQ("╔", screen.at(1, 1).ch);
  EXPECT_EQ("╗", screen.at(1, 80).ch);
  EXPECT_EQ("╚", screen.at(25, 1).ch);
  EXPECT_EQ("╝", screen.at(25, 80).ch);
  EXPECT_EQ("═", screen.at(1, 2).ch);
  EXPECT_EQ("═", screen.at(25, 79).ch);
  EXPECT_EQ("║", screen.at(2, 1).ch);
  EXPECT_EQ("║", screen.at(24, 80).ch);
  EXPECT_EQ("Terminal probe", screen.Span(5, 31, 14));
  int off_colour = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const auto& cell = screen.at(row, column);
      if (cell.fg != 15 || cell.bg != 5) ++off_colour;
    }
  }
  EXPECT_EQ(0, off_colour) << screen.Text();
}

bool LooksFramed(const TmuxScreen& s) {
  return s.rows == 25 && s.columns == 80 && s.at(1, 1).ch == "╔" && s.at(25, 80).ch == "╝" &&
         s.at(25, 80).bg == 5 && s.Contains("Terminal probe");
}

TEST(TerminalEndToEndTest, FramedMagentaScreenWithTheCursorHidden) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal term({kProbe, "--wait"});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.WaitFor(LooksFramed)) << term.last().Text();
  const TmuxScreen screen = term.WaitStable();
  ExpectFramedScreen(screen);
  EXPECT_FALSE(screen.cursor.visible);
}

TEST(TerminalEndToEndTest, KeysAreDecodedAndTheCursorShownAtTheEntry) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal term({kProbe});
  ASSERT_TRUE(term.WaitFor(LooksFramed)) << term.last().Text();
  EXPECT_EQ((TmuxCursor{14, 10, true}), term.WaitStable().cursor);
  const struct {
    std::vector<std::string> keys;
    const char* shown;
  } kCases[] = {
      {{"Left"}, "Key: Left"},  {{"C-Right"}, "Key: Ctrl+Right"},
      {{"Escape"}, "Key: Esc"},  // alone: told from a sequence by the pause
      {{"C-c"}, "Key: Ctrl+C"},  // a byte, not a signal
      {{"DC"}, "Key: Del"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shown);
    term.SendKeys(c.keys);
    EXPECT_TRUE(term.WaitFor([&](const TmuxScreen& s) {
      return s.Row(12).find(c.shown) != std::string::npos;
    })) << term.last().Text();
  }
  term.SendText("q");
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(std::optional<int>(0), term.exit_status());
}

// The probe, then the terminal's mode and some text in the colours it is
// left with.
std::vector<std::string> ProbeThenStty(std::string_view probe_arguments) {
  return RunThenShowTerminal(std::string(kProbe) + " " + std::string(probe_arguments));
}

TEST(TerminalEndToEndTest, SignalsGiveTheTerminalBackInNormalMode) {
  SKIP_WITHOUT_TMUX();
  // Every kind: the usual ones, those that dump core, the timers', the
  // user's own and a real-time one, and the faults.
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGXCPU, SIGSYS,
                            SIGTRAP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGRTMIN + 2}) {
    SCOPED_TRACE(strsignal(signal_number));
    TmuxTerminal term(ProbeThenStty("--wait"));
    ASSERT_TRUE(term.WaitFor(LooksFramed)) << term.last().Text();
    ASSERT_TRUE(term.Signal(signal_number));
    ExpectTerminalGivenBack(term, std::nullopt);
  }
}

TEST(TerminalEndToEndTest, UncaughtExceptionGivesTheTerminalBack) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal term(ProbeThenStty(""));
  ASSERT_TRUE(term.WaitFor(LooksFramed)) << term.last().Text();
  term.SendText("t");
  ExpectTerminalGivenBack(term, std::nullopt);
}

// The frame stays as drawn, and the shell gets a line of its own below it:
// the row under the frame in a taller window; in a window of 25 rows the
// window scrolls once.
TEST(TerminalEndToEndTest, ProgramEndGivesTheShellALineBelowTheFrame) {
  SKIP_WITHOUT_TMUX();
  for (const int rows : {26, 25}) {
    SCOPED_TRACE(rows);
    TmuxTerminal::Options options;
    options.rows = rows;
    TmuxTerminal term({kProbe}, options);
    ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) {
      return s.at(25, 80).ch == "╝" && s.Contains("Terminal probe");
    })) << term.last().Text();
    term.SendText("q");
    ASSERT_TRUE(term.WaitExit());
    const TmuxScreen screen = term.WaitStable();
    const int bottom = rows == 25 ? 24 : 25;  // the frame's last row now
    EXPECT_EQ("╚", screen.at(bottom, 1).ch) << screen.Text();
    EXPECT_EQ("╝", screen.at(bottom, 80).ch);
    EXPECT_EQ(rows == 25 ? "║" : "╔", screen.at(1, 1).ch);
    EXPECT_EQ("Terminal probe", screen.Span(bottom - 20, 31, 14));
    EXPECT_TRUE(screen.SpanColors(bottom, 1, 80, 15, 5));
    EXPECT_EQ((TmuxCursor{bottom + 1, 1, true}), screen.cursor);
    EXPECT_EQ(kDefaultColor, screen.at(bottom + 1, 1).bg);
    EXPECT_EQ(kDefaultColor, screen.at(bottom + 1, 80).bg);
  }
}

TEST(TerminalEndToEndTest, SmallWindowAsksForMoreAndRedrawsWhenEnlarged) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal term({kProbe});
  ASSERT_TRUE(term.WaitFor(LooksFramed)) << term.last().Text();
  term.Resize(20, 60);
  ASSERT_TRUE(term.WaitForText("Please enlarge the window to 80x25 (now 60x20)"))
      << term.last().Text();
  EXPECT_FALSE(term.last().Contains("Terminal probe"));
  term.Resize(25, 80);
  ASSERT_TRUE(term.WaitFor(LooksFramed)) << term.last().Text();
  const TmuxScreen screen = term.WaitStable();
  ExpectFramedScreen(screen);
  EXPECT_FALSE(screen.Contains("Please enlarge"));
  EXPECT_EQ((TmuxCursor{14, 10, true}), screen.cursor);
}

TEST(TerminalEndToEndTest, SuspendGivesTheTerminalBackAndResumeRedraws) {
  SKIP_WITHOUT_TMUX();
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash for job control";
  TmuxTerminal::Options options;
  options.environment = {{"PS1", "$ "}};
  TmuxTerminal term({"/bin/bash", "--norc", "--noprofile", "-i"}, options);
  ASSERT_TRUE(term.WaitForText("$")) << term.last().Text();
  term.SendText(kProbe);
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitFor(LooksFramed)) << term.last().Text();
  term.SendKeys({"C-z"});
  ASSERT_TRUE(term.WaitForText("Stopped")) << term.last().Text();
  term.SendText("stty -a");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitForText("icanon")) << term.last().Text();
  EXPECT_TRUE(term.WaitStable().HasWord("icanon"));
  EXPECT_TRUE(term.last().cursor.visible);
  term.SendText("fg");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) {
    return LooksFramed(s) && !s.Contains("icanon");
  })) << term.last().Text();
  const TmuxScreen screen = term.WaitStable();
  ExpectFramedScreen(screen);
  EXPECT_EQ((TmuxCursor{14, 10, true}), screen.cursor);
  // Keys still arrive one by one after the resume.
  term.SendKeys({"Left"});
  EXPECT_TRUE(term.WaitForText("Key: Left")) << term.last().Text();
}

TEST(TerminalEndToEndTest, HandOverReadsBackWhereTheChildLeftTheCursor) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal term({kProbe});
  ASSERT_TRUE(term.WaitFor(LooksFramed)) << term.last().Text();
  term.SendText("h");
  // The child starts at (20, 1) and writes one line: the cursor ends at
  // (21, 1), and the screen is painted whole again afterwards.
  ASSERT_TRUE(term.WaitForText("child left 21,1")) << term.last().Text();
  const TmuxScreen screen = term.WaitStable();
  ExpectFramedScreen(screen);
  EXPECT_FALSE(screen.Contains("child wrote this"));
  EXPECT_EQ((TmuxCursor{14, 10, true}), screen.cursor);
}

}  // namespace

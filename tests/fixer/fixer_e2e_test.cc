// fixer as a whole: in a real terminal (tmux, 80x25) and as a
// scripted run with redirected standard input.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/support/detached_run.h"
#include "tests/support/menu_screen.h"
#include "tests/support/paths.h"
#include "tests/support/program_answers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace {

using testing_support::DetachedRun;
using testing_support::kFixerBinary;
using testing_support::kWindowsUnderTest;
using testing_support::LeaveByChoiceSix;
using testing_support::PaneIn;
using testing_support::ShowsMenuAtItsEntry;
using testing_support::TempDir;
using testing_support::TmuxCursor;
using testing_support::TmuxScreen;
using testing_support::TmuxTerminal;
using testing_support::TypeAtTheEntry;

constexpr const char* kWorkedExample = "\"ABC\",930301,12345678,0.25,-3,1234567,101.5,0.0001\r\n";

// The report discards keys typed during its pause: press until it ends.
void PressKeyToEnd(TmuxTerminal& term) {
  for (int i = 0; i < 20 && !term.Exited(); ++i) {
    term.SendText("x");
    if (term.WaitExit(std::chrono::seconds(1))) return;
  }
  ADD_FAILURE() << "the report did not end after a key\n" << term.Capture().Text();
}

TEST(FixerEndToEndTest, MenuScreen) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  TmuxTerminal term({kFixerBinary}, PaneIn(dir.path()));
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  const TmuxScreen s = term.WaitStable();
  const struct {
    int row;
    int column;
    std::string text;
  } kTexts[] = {
      {5, 31, "Tallyquin Convertor "},        {6, 38, "V1.0"},
      {8, 27, "Create Files ----------1.)"},  {9, 27, "Update Files ----------2.)"},
      {10, 27, "Tab Space Files -------3.)"}, {11, 27, "DOS Shell -------------4.)"},
      {12, 27, "Bond Fix --------------5.)"}, {14, 32, " --- Exit ---     6.)? "},
  };
  for (const auto& t : kTexts) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(s.Span(t.row, t.column, static_cast<int>(t.text.size())), t.text);
    EXPECT_EQ(s.at(t.row, t.column - 1).ch, " ");
  }
  EXPECT_EQ(s.at(1, 1).ch, "╔");
  EXPECT_EQ(s.at(1, 80).ch, "╗");
  EXPECT_EQ(s.at(25, 1).ch, "╚");
  EXPECT_EQ(s.at(25, 80).ch, "╝");
  for (int c = 2; c <= 79; ++c) {
    ASSERT_EQ(s.at(1, c).ch, "═") << c;
    ASSERT_EQ(s.at(25, c).ch, "═") << c;
  }
  for (int r = 2; r <= 24; ++r) {
    ASSERT_EQ(s.at(r, 1).ch, "║") << r;
    ASSERT_EQ(s.at(r, 80).ch, "║") << r;
  }
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(s.at(r, c).fg, 15) << r << "," << c;
      ASSERT_EQ(s.at(r, c).bg, 5) << r << "," << c;
    }
  }
  EXPECT_EQ(s.cursor, (TmuxCursor{14, 55, true}));
}

TEST(FixerEndToEndTest, RefusedEntryAndThePromptAgainBelow) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  TmuxTerminal term({kFixerBinary}, PaneIn(dir.path()));
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  term.SendText("3x");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) {
    return s.cursor == TmuxCursor{17, 24, true};
  })) << term.last().Text();
  const TmuxScreen& s = term.last();
  EXPECT_EQ(s.Span(14, 53, 4), "? 3x");
  EXPECT_EQ(s.Span(15, 1, 80), "║" + std::string(78, ' ') + "║");
  EXPECT_EQ(s.Span(16, 1, 16), "Redo from start ");
  EXPECT_EQ(s.Span(17, 1, 23), " --- Exit ---     6.)? ");
  // The entry then works as ever.
  ASSERT_TRUE(LeaveByChoiceSix(term));
}

TEST(FixerEndToEndTest, OutOfRangeRedrawsWithoutTheFrame) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  TmuxTerminal term({kFixerBinary}, PaneIn(dir.path()));
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  term.SendText("7");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) {
    return s.at(1, 1).ch == " " && s.cursor == TmuxCursor{14, 55, true};
  })) << term.last().Text();
  const TmuxScreen s = term.WaitStable();
  EXPECT_EQ(s.Span(5, 31, 20), "Tallyquin Convertor ");
  EXPECT_EQ(s.Span(8, 27, 26), "Create Files ----------1.)");
  EXPECT_EQ(s.Span(14, 32, 23), " --- Exit ---     6.)? ");
  EXPECT_EQ(s.Span(25, 1, 80), std::string(80, ' '));
  EXPECT_EQ(s.Span(10, 1, 1), " ");
  EXPECT_EQ(s.at(25, 80).bg, 5);
}

TEST(FixerEndToEndTest, UpdateEchoesEachRecord) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  // The second record's empty symbol ends the run with the report, so the
  // echo of the first stays on the screen to be read.
  dir.Write("data.out", std::string(kWorkedExample) + "\"\",1,2,3,4,5,6,7\r\n");
  TmuxTerminal term({kFixerBinary}, PaneIn(dir.path()));
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  term.SendText("2");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system")) << term.last().Text();
  const TmuxScreen& s = term.last();
  // The worked example: ABC in columns 1 to 3, then each number at the
  // column its sign slot starts in.
  EXPECT_EQ(s.Span(15, 1, 3), "ABC");
  EXPECT_EQ(s.Span(15, 15, 8), " 930301 ");
  EXPECT_EQ(s.Span(15, 29, 7), " 101.5 ");
  EXPECT_EQ(s.Span(15, 43, 5), " .25 ");
  EXPECT_EQ(s.Span(15, 57, 3), "-3 ");
  EXPECT_EQ(s.Span(15, 60, 21), std::string(20, ' ') + "║");
  EXPECT_EQ(s.Span(16, 1, 9), " 1234567 ");
  EXPECT_EQ(s.Span(16, 15, 14), " 1.234568E+07 ");
  EXPECT_EQ(s.Span(16, 43, 7), " .0001 ");
  EXPECT_TRUE(s.Contains("Bad file name in module FIXER    at address ")) << s.Text();
  PressKeyToEnd(term);
  EXPECT_EQ(term.exit_status(), 1);
  EXPECT_EQ(dir.Read("ABC.ASC"), "930301,101.5,.25,-3,1234567,1.234568E+07,.0001\r\n");
}

// Choice 5 echoes only the lines it converts: the day that "tr1.asc" holds
// as it stands in "tr.asc" was converted by the last run and is copied
// through unseen. A price too large after the new day ends the run with
// the report, so the echo stays on the screen to be read.
TEST(FixerEndToEndTest, BondFixEchoesOnlyTheNewDays) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  const std::string converted_day = "940103,98.16,99.08,98,99,1,2\r\n";
  dir.Write("tr1.asc", converted_day);
  dir.Write("tr.asc",
            converted_day + "940104,98.5,99.25,98.75,99,3,4\r\n" + "940105,40000,1,1,1,5,6\r\n");
  TmuxTerminal term({kFixerBinary}, PaneIn(dir.path()));
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  term.SendText("5");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system")) << term.last().Text();
  const TmuxScreen& s = term.last();
  EXPECT_EQ(s.Span(1, 1, 40), " 940104        98.16 99.08 98.24 99.00  ");
  EXPECT_FALSE(s.Contains("940103")) << s.Text();
  EXPECT_TRUE(s.Contains("Overflow in module FIXER    at address ")) << s.Text();
  PressKeyToEnd(term);
  EXPECT_EQ(term.exit_status(), 1);
  EXPECT_EQ(dir.Read("tr1.asc"), converted_day + "940104,98.16,99.08,98.24,99,3,4\r\n");
}

// The notice stays as drawn and the shell gets a line of its own below the
// frame, in its own colours: in a window of 26 rows the row below; in one
// of 25 the window scrolls once, and the notice with it.
TEST(FixerEndToEndTest, ChoiceSixLeavesTheNoticeAndTheShellALineBelow) {
  SKIP_WITHOUT_TMUX();
  for (const int rows : {26, 25}) {
    SCOPED_TRACE(rows);
    const int up = rows == 25 ? 1 : 0;  // the rows the window scrolled
    TempDir dir;
    TmuxTerminal::Options options = PaneIn(dir.path());
    options.rows = rows;
    TmuxTerminal term({kFixerBinary}, options);
    ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
    ASSERT_TRUE(LeaveByChoiceSix(term));
    const TmuxScreen s = term.WaitStable();
    EXPECT_EQ(s.Span(7 - up, 13, 61),
              "This utility is free. If you find this program useful or have");
    EXPECT_EQ(s.Span(9 - up, 13, 58), "any questions, please call Gulmoor BBS at (555) 014-2368. ");
    EXPECT_EQ(s.Span(13 - up, 33, 15), "Nortamp 14.5a/2");
    EXPECT_EQ(s.Span(16 - up, 19, 45), "Large Selection of Current Shareware Programs");
    EXPECT_EQ(s.at(1, 1).ch, up == 0 ? "╔" : "║");
    EXPECT_EQ(s.at(25 - up, 80).ch, "╝");
    EXPECT_EQ(s.at(9, 40).bg, 5);
    EXPECT_EQ(s.cursor, (TmuxCursor{26 - up, 1, true}));
    EXPECT_EQ(s.at(26 - up, 1).bg, testing_support::kDefaultColor);
    EXPECT_EQ(s.at(26 - up, 80).bg, testing_support::kDefaultColor);
  }
}

// Keys typed before the menu has taken the terminal arrive with Enter as
// the normal mode passed it on (a line feed): the entry still sees Enter.
TEST(FixerEndToEndTest, ChoiceTypedBeforeTheStartIsTaken) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  const std::string command = std::string("sleep 1; exec ") + kFixerBinary;
  TmuxTerminal term({"/bin/sh", "-c", command}, PaneIn(dir.path()));
  ASSERT_TRUE(LeaveByChoiceSix(term));
  // A row up: the shell's line below the frame scrolled the window once.
  EXPECT_EQ(term.Capture().Span(12, 33, 15), "Nortamp 14.5a/2");
}

TEST(FixerEndToEndTest, LeaveCaseEndsOnAnEmptyScreen) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  TmuxTerminal::Options options = PaneIn(dir.path());
  options.rows = 26;
  TmuxTerminal term({kFixerBinary}, options);
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  term.SendText("2.5");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitExit());
  EXPECT_EQ(term.exit_status(), 0);
  const TmuxScreen s = term.WaitStable();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(s.Span(r, 1, 80), std::string(80, ' ')) << r;
    EXPECT_TRUE(s.SpanColors(r, 1, 80, 15, 5)) << r;
  }
  // The shell's line below the empty screen, in its own colours.
  EXPECT_EQ(s.cursor, (TmuxCursor{26, 1, true}));
  EXPECT_EQ(s.at(26, 1).bg, testing_support::kDefaultColor);
}

TEST(FixerEndToEndTest, BreakAtThePrompt) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  TmuxTerminal term({kFixerBinary}, PaneIn(dir.path()));
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  term.SendText("2");
  term.SendKeys({"C-c"});
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system")) << term.last().Text();
  EXPECT_EQ(term.last().Span(14, 53, 10), "? 2*Break*");
  PressKeyToEnd(term);
  EXPECT_EQ(term.exit_status(), 1);
}

// A refused start leaves the terminal as it was: the line written before
// stays, nothing is painted, the mode is the normal one.
TEST(FixerEndToEndTest, RefusedStartLeavesTheTerminalUntouched) {
  SKIP_WITHOUT_TMUX();
  const std::string fixer = std::string("'") + kFixerBinary + "'";
  const struct {
    std::string command;
    std::string message;
  } kCases[] = {
      {fixer + " foo", "fixer: unexpected argument \"foo\""},
      {"TERM=dumb " + fixer,
       "fixer: needs a terminal with cursor addressing and colour, and TERM is \"dumb\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    TempDir dir;
    TmuxTerminal term(testing_support::RunThenShowTerminal("echo BEFORE; " + c.command),
                      PaneIn(dir.path()));
    TmuxScreen s;
    testing_support::ExpectTerminalGivenBack(term, std::nullopt, &s);
    EXPECT_EQ(s.Span(1, 1, 7), "BEFORE ");
    EXPECT_EQ(s.Span(2, 1, static_cast<int>(c.message.size()) + 1), c.message + " ");
    EXPECT_TRUE(s.Contains("status=2")) << s.Text();
    for (int r = 1; r <= s.rows; ++r) {
      for (int col = 1; col <= s.columns; ++col) {
        ASSERT_EQ(s.at(r, col).bg, testing_support::kDefaultColor) << r << "," << col;
      }
    }
  }
}

// tmux sends Esc and the key typed right after it as one write (here the
// Meta keys, which it sends as Esc and the key): both keys are taken.
TEST(FixerEndToEndTest, EscAndTheNextKeyInOneWriteAreTwoKeys) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  TmuxTerminal term({kFixerBinary}, PaneIn(dir.path()));
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  term.SendText("7");
  term.SendKeys({"M-2"});  // Esc erases the 7, then 2
  ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) {
    return s.cursor == TmuxCursor{14, 56, true};
  })) << term.last().Text();
  EXPECT_EQ(term.last().Span(14, 53, 4), "? 2 ");
  // Esc then Enter: the entry is erased and ends empty, which is 0, so the
  // menu comes back without its frame.
  term.SendKeys({"M-Enter"});
  ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) {
    return s.at(1, 1).ch == " " && s.cursor == TmuxCursor{14, 55, true};
  })) << term.last().Text();
  EXPECT_EQ(term.last().Span(14, 53, 4), "?   ");
  ASSERT_TRUE(LeaveByChoiceSix(term));
}

// A keypad left in application mode by an earlier program is put in
// numeric mode (and left so), and its digits type digits.
TEST(FixerEndToEndTest, KeypadLeftInApplicationModeTypesDigits) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  const std::string command =
      std::string("printf '\\033='; '") + kFixerBinary + "'; echo keypad; sleep 30";
  TmuxTerminal term({"/bin/sh", "-c", command}, PaneIn(dir.path()));
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  EXPECT_EQ(std::optional<std::string>("0\n"), term.Tmux({"display", "-p", "#{keypad_flag}"}));
  term.SendKeys({"KP2"});
  ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) {
    return s.cursor == TmuxCursor{14, 56, true};
  })) << term.last().Text();
  EXPECT_EQ(term.last().Span(14, 53, 3), "? 2");
  // (tmux's own keypad Enter in numeric mode is a line feed, which is
  // Ctrl+Enter here; a terminal's keypad Enter sends CR, as Enter does.)
  term.SendKeys({"BSpace", "KP6", "Enter"});
  ASSERT_TRUE(term.WaitForText("keypad")) << term.last().Text();
  // The shell's line below the frame, then the echo's line end, scrolled
  // the window twice.
  EXPECT_EQ(term.last().Span(11, 33, 15), "Nortamp 14.5a/2");
  EXPECT_EQ(term.last().Span(24, 1, 7), "keypad ");
  EXPECT_EQ(std::optional<std::string>("0\n"), term.Tmux({"display", "-p", "#{keypad_flag}"}));
}

TEST(FixerEndToEndTest, ChoiceFourHandsOverAShellAndTakesTheMenuBack) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  TmuxTerminal::Options options = PaneIn(dir.path());
  // The POSIX shell with a prompt of its own; cmd.exe with its own prompt,
  // the current folder and ">".
  std::string prompt = "shell> ";
  if (kWindowsUnderTest) {
    options.environment = {{"COMSPEC", "cmd.exe"}};
    prompt = dir.path().filename().string() + ">";
  } else {
    options.environment = {{"COMSPEC", "/bin/sh"}, {"PS1", prompt}, {"ENV", ""}};
  }
  TmuxTerminal term({kFixerBinary}, options);
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  term.SendText("4");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitForText(prompt)) << term.last().Text();
  // The screen was cleared first: nothing of the menu is left.
  EXPECT_FALSE(term.last().Contains("Exit")) << term.last().Text();
  EXPECT_EQ(term.last().at(1, 40).bg, 5);
  term.SendText("echo handed over");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitForText("handed over")) << term.last().Text();
  // The prompt, what was typed and what the shell printed are bright white
  // on magenta: the screen's colours are in force, as the child found them.
  const TmuxScreen shell = term.WaitStable();
  EXPECT_TRUE(shell.SpanColors(1, 1, 7, 15, 5)) << "the prompt";
  EXPECT_TRUE(shell.SpanColors(1, 8, 16, 15, 5)) << "the command typed";
  EXPECT_TRUE(shell.SpanColors(2, 1, 11, 15, 5)) << "its output";
  term.SendText("exit");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  const TmuxScreen s = term.WaitStable();
  EXPECT_FALSE(s.Contains(prompt)) << s.Text();
  EXPECT_EQ(s.Span(8, 27, 26), "Create Files ----------1.)");
  ASSERT_TRUE(LeaveByChoiceSix(term));
}

// A batch file whose output is longer than the rows below the menu, and
// that fails.
const std::string kLongFailingBatch = [] {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "echo filler " + std::to_string(i) + "\r\n";
  return text + "echo converting ABC.ASC\r\nexit 3\r\n";
}();

// A batch file that succeeds brings the menu back at once; one that fails
// (or is missing) keeps its output on the screen, with a line that says so,
// until a key is pressed. The file ends at its first Ctrl+Z, on both hosts.
TEST(FixerEndToEndTest, ChoiceThreeRunsTheBatchFileAndComesBack) {
  SKIP_WITHOUT_TMUX();
  const struct {
    const char* name;
    std::optional<std::string> batch;  // none: no datafix.bat
    const char* waits_with;
    bool ran;
  } kCases[] = {
      {"succeeds", "echo ran > ran.txt\r\n\x1a\r\necho late > late.txt\r\n", nullptr, true},
      // Its output scrolls the window, the menu's frame with it.
      {"fails", kLongFailingBatch, "datafix.bat ended with status 3 - press a key for the menu",
       false},
      {"missing", std::nullopt, "datafix.bat not found - press a key for the menu", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.batch) dir.Write("datafix.bat", *c.batch);
    TmuxTerminal::Options options = PaneIn(dir.path());
    options.environment = {{"COMSPEC", kWindowsUnderTest ? "cmd.exe" : "/bin/sh"}};
    TmuxTerminal term({kFixerBinary}, options);
    ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
    ASSERT_TRUE(TypeAtTheEntry(term, "3"));
    term.SendKeys({"Enter"});
    if (c.waits_with != nullptr) {
      ASSERT_TRUE(term.WaitForText(c.waits_with)) << term.last().Text();
      const TmuxScreen waiting = term.WaitStable();
      EXPECT_TRUE(waiting.Contains(c.waits_with)) << waiting.Text();
      if (c.batch) {
        // The batch's last output stays in view above the line, not painted
        // over by the menu.
        EXPECT_TRUE(waiting.Contains("converting ABC.ASC")) << waiting.Text();
        EXPECT_FALSE(waiting.Contains("Create Files")) << waiting.Text();
      }
      term.SendText("x");
    }
    // The menu comes back with its full set-up (the entry is empty again).
    ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) {
      return ShowsMenuAtItsEntry(s) && s.Span(14, 55, 1) == " ";
    })) << term.last().Text();
    EXPECT_EQ(dir.Read("ran.txt").has_value(), c.ran);
    EXPECT_FALSE(dir.Read("late.txt").has_value()) << "run past the Ctrl+Z";
    ASSERT_TRUE(LeaveByChoiceSix(term));
  }
}

// Runs fixer in `dir` with `input` as its standard input, away from any
// terminal.
DetachedRun RunScripted(const TempDir& dir, const std::string& input) {
  return testing_support::RunDetached(kFixerBinary, {}, dir.path(), input);
}

TEST(FixerEndToEndTest, ScriptedCreateRun) {
  TempDir dir;
  dir.Write("data.out", std::string(kWorkedExample) + "\"abc\",1,2,3,4,5,6,7\r\n" +
                            "\"DEF\",1,2,3,4,5,6,7\r\n\x1a");
  dir.Write("DEF.ASC", "stale\r\n");
  const DetachedRun run = RunScripted(dir, "1\r\n6\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "") << "a clean run says nothing on standard error";
  EXPECT_EQ(dir.Read("ABC.ASC"),
            "930301,101.5,.25,-3,1234567,1.234568E+07,.0001\r\n1,6,3,4,5,2,7\r\n");
  EXPECT_EQ(dir.Read("DEF.ASC"), "1,6,3,4,5,2,7\r\n");
}

// Quoted numbers read as 0 by the rule; each split that met them tells so
// on standard error once the run is over, and the exit status stays 0.
TEST(FixerEndToEndTest, ScriptedRunTellsOfQuotedNumbers) {
  TempDir dir;
  dir.Write("data.out", "\"ABC\",930301,1,2,3,4,5,6\r\n\"ABC\",\"930302\",1,2,3,4,5,\"6\"\r\n");
  const DetachedRun run = RunScripted(dir, "1\r\n2\r\n6\r\n");
  EXPECT_EQ(run.status, 0);
  const std::string note =
      "fixer: data.out: 2 number fields begin with a double quote and were read as 0, the "
      "first on line 2\n";
  EXPECT_EQ(run.err, note + note);
  EXPECT_EQ(dir.Read("ABC.ASC"),
            "930301,5,2,3,4,1,6\r\n0,5,2,3,4,1,0\r\n"
            "930301,5,2,3,4,1,6\r\n0,5,2,3,4,1,0\r\n");
}

TEST(FixerEndToEndTest, ScriptedRunEndingWithoutAChoice) {
  // The input ends before an entry is complete: after refused entries, or
  // inside an entry whose Enter never came (a cut "1" must not empty the
  // symbol files, nor a cut "6" pass for a clean end).
  for (const char* input : {"abc\r\n7\r\n", "6", "7\r\n1"}) {
    SCOPED_TRACE(input);
    TempDir dir;
    dir.Write("data.out", std::string(kWorkedExample));
    dir.Write("ABC.ASC", "kept\r\n");
    const DetachedRun run = RunScripted(dir, input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.substr(0, 48), "\r\nInput past end of file in module FIXER    at a");
    EXPECT_EQ(dir.Read("ABC.ASC"), "kept\r\n");
  }
}

TEST(FixerEndToEndTest, AnswersHelpAndVersionAndRefusesArguments) {
  TempDir dir;
  testing_support::ExpectHelpAndVersion(kFixerBinary, "fixer", dir.path());
  // Any other argument is refused before anything is opened: here "1"
  // would have emptied the symbol files of the folder.
  dir.Write("data.out", std::string(kWorkedExample));
  dir.Write("ABC.ASC", "kept\r\n");
  const DetachedRun run =
      testing_support::RunDetached(kFixerBinary, {"data2.out"}, dir.path(), "1\r\n6\r\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "fixer: unexpected argument \"data2.out\"\n"
            "Usage: fixer\n"
            "  or:  fixer --help | --version\n");
  EXPECT_EQ(dir.Read("ABC.ASC"), "kept\r\n");
}

// Without a terminal for the keys, TERM=dumb changes nothing: the choices
// come from standard input.
TEST(FixerEndToEndTest, ScriptedRunOnADumbTerminal) {
  TempDir dir;
  dir.Write("data.out", std::string(kWorkedExample));
  const std::string fixer = std::string("TERM=dumb exec '") + kFixerBinary + "'";
  const DetachedRun run =
      testing_support::RunDetached("/bin/sh", {"-c", fixer}, dir.path(), "1\r\n6\r\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.Read("ABC.ASC"), "930301,101.5,.25,-3,1234567,1.234568E+07,.0001\r\n");
}

TEST(FixerEndToEndTest, ManyChoicesDoNotGrowMemory) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps freed memory in quarantine, so the peak grows
  // with the work done; the plain build measures the program itself.
  GTEST_SKIP() << "memory is measured in the build without sanitizers";
#endif
  TempDir dir;
  dir.Write("data.out", std::string(kWorkedExample) + "\"DEF\",1,2,3,4,5,6,7\r\n");
  auto choices = [](int count) {
    static const char* const kCycle[] = {"1", "2", "7", "abc", "0"};
    std::string input;
    for (int i = 0; i < count; ++i) input += std::string(kCycle[i % 5]) + "\r\n";
    return input + "6\r\n";
  };
  const DetachedRun few = RunScripted(dir, choices(50));
  const DetachedRun many = RunScripted(dir, choices(500));
  ASSERT_EQ(few.status, 0) << few.out;
  ASSERT_EQ(many.status, 0) << many.out;
  EXPECT_GT(few.peak_kb, 0);
  // Ten times the choices: the peak may differ by noise, not by growth.
  EXPECT_LT(many.peak_kb, few.peak_kb + 1024) << few.peak_kb << " KB vs " << many.peak_kb;
}

}  // namespace

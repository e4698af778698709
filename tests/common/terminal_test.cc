/*
 * Tests the line splitter alone and then a probe program in a real terminal run by tmux. The
 * splitter must give the same lines however its input is cut. ParseCapture, which turns captured
 * text with colour codes into cells, has its own test, since the later ones judge screens of the
 * same type. They start the probe, wait until its frame stands, act through keys, signals, resizes
 * or a shell, and compare the settled screen and cursor; the wait comes first so that nothing is
 * sent to a program still starting. Without tmux they are skipped.
 */
#include "common/terminal.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/tmux_terminal.h"

namespace {

using testing_support::kDefaultColor;
using testing_support::TmuxCursor;
using testing_support::TmuxScreen;
using testing_support::TmuxTerminal;

// Also pasted unquoted into a shell command and typed at a prompt, so the path must hold no blanks
// or characters special to the shell.
constexpr const char* kProbe = TERMINAL_PROBE_BINARY;

// Splits `input` into lines, handing it over in pieces cut at `cuts`.
std::vector<std::string> SplitLines(std::string_view input,
                                    const std::vector<std::size_t>& cuts) {
  common::LineSplitter splitter;
  std::vector<std::string> lines;
  std::size_t from = 0;
  // With at_end false an unfinished line stays in the splitter; true gives it out as the last
  // line.
  auto drain = [&](bool at_end) {
    while (auto line = splitter.Next(at_end)) lines.push_back(*line);
  };
  // The cuts must rise and stay within the input; a repeated cut only appends an empty piece.
  for (std::size_t cut : cuts) {
    splitter.Append(input.substr(from, cut - from));
    drain(false);
    from = cut;
  }
  splitter.Append(input.substr(from));
  drain(true);
  return lines;
}

TEST(LineSplitterTest, LineEndsInEveryChunking) {
  using namespace std::string_literals;
  // A line end is CR LF, CR or LF, the longest first: \r\n\n\r\r\n splits into CR LF, LF, CR and
  // CR LF, which gives four empty lines.
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> want;
  } kCases[] = {
      {"CR LF, CR and LF", "one\r\ntwo\rthree\nfour\r\n", {"one", "two", "three", "four"}},
      {"last line without an end", "6\r\n2.5", {"6", "2.5"}},
      {"empty lines are lines", "\r\n\n\r\r\n", {"", "", "", ""}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"any bytes inside", "\x00\x1a\xff\x1b[D\r\n"s, {"\x00\x1a\xff\x1b[D"s}},
      {"nothing", "", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, SplitLines(c.input, {}));
    // The same lines however the reads cut the input, CR LF split included.
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
      SCOPED_TRACE(cut);
      EXPECT_EQ(c.want, SplitLines(c.input, {cut}));
    }
    std::vector<std::size_t> every_byte;
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut) every_byte.push_back(cut);
    EXPECT_EQ(c.want, SplitLines(c.input, every_byte));
  }
}

TEST(LineSplitterTest, LineEndedByCrIsGivenBeforeTheNextByteComes) {
  // An entry typed into a pipe must not wait for the byte after its CR.
  common::LineSplitter splitter;
  splitter.Append("6\r");
  EXPECT_EQ(std::optional<std::string>("6"), splitter.Next(false));
  EXPECT_EQ(std::nullopt, splitter.Next(false));
  // This LF completes the CR already answered and is dropped; taken as an end of its own it would
  // give an empty line before 7.
  splitter.Append("\n7\r\n");
  EXPECT_EQ(std::optional<std::string>("7"), splitter.Next(false));
  EXPECT_EQ(std::nullopt, splitter.Next(true));
}

TEST(TmuxCaptureTest, ColoursAndCharactersPerCell) {
  // The 3 and 4 are rows and columns. Row 1 has only three characters, so its fourth cell is
  // filled with a blank in the default colours.
  const TmuxScreen screen = testing_support::ParseCapture(
      "\x1b[97m\x1b[45m\xe2\x95\x94\xe2\x95\x90x\n"   // ╔═x bright white on magenta
      "y\x1b[39m\x1b[49mz\x1b[31;104mr\x1b[0m \n"     // colours carry over the row end
      "\x1b[38;5;13m\x1b[48;5;1mq\n",
      3, 4);
  EXPECT_EQ("\xe2\x95\x94\xe2\x95\x90x ", screen.Row(1));
  EXPECT_EQ((testing_support::TmuxCell{"\xe2\x95\x94", 15, 5}), screen.at(1, 1));
  EXPECT_EQ((testing_support::TmuxCell{"x", 15, 5}), screen.at(1, 3));
  EXPECT_EQ((testing_support::TmuxCell{" ", kDefaultColor, kDefaultColor}),
            screen.at(1, 4));
  // No colour code stands before y: it has the colours set in row 1.
  EXPECT_EQ((testing_support::TmuxCell{"y", 15, 5}), screen.at(2, 1));
  EXPECT_EQ((testing_support::TmuxCell{"z", kDefaultColor, kDefaultColor}),
            screen.at(2, 2));
  // SGR 31 is red (palette 4), SGR 104 bright blue (palette 9).
  EXPECT_EQ((testing_support::TmuxCell{"r", 4, 9}), screen.at(2, 3));
  EXPECT_EQ((testing_support::TmuxCell{" ", kDefaultColor, kDefaultColor}),
            screen.at(2, 4));
  // 256-colour 13 is bright magenta, 1 red.
  EXPECT_EQ((testing_support::TmuxCell{"q", 13, 4}), screen.at(3, 1));
}

// What the probe draws: the double-line frame round a magenta screen.
void ExpectFramedScreen(const TmuxScreen& screen) {
  // The size is asserted before the cells are read by position. ASSERT leaves only this function,
  // so the calling test goes on after a failure.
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
  EXPECT_NE(std::string::npos, screen.Row(5).find("Terminal probe"));
  int off_colour = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const auto& cell = screen.at(row, column);
      if (cell.fg != 15 || cell.bg != 5) ++off_colour;
    }
  }
  EXPECT_EQ(0, off_colour) << screen.Text();
}

// A condition for WaitFor, which may see a half-painted screen. The size comes first, so cells are
// not read outside a smaller one, and the last corner with its background is asked for because a
// full frame is sent from the top row down.
bool LooksFramed(const TmuxScreen& s) {
  return s.rows == 25 && s.columns == 80 && s.at(1, 1).ch == "╔" &&
         s.at(25, 80).ch == "╝" && s.at(25, 80).bg == 5 &&
         s.Contains("Terminal probe");
}

TEST(TerminalEndToEndTest, FramedMagentaScreenWithTheCursorHidden) {
  SKIP_WITHOUT_TMUX();
  // With --wait the probe keeps the cursor hidden; without it the cursor stands at an entry in row
  // 14.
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
  // The keys are tmux names, DC being Delete. Each row is awaited before the next is sent: a key
  // right behind Esc could be taken with it as one sequence, and no text here is part of the one
  // before it, so an old display cannot pass.
  const struct {
    std::vector<std::string> keys;
    const char* shown;
  } kCases[] = {
      {{"Left"}, "Key: Left"},
      {{"C-Right"}, "Key: Ctrl+Right"},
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

// The words of `stty -a` on the screen.
std::vector<std::string> Words(const TmuxScreen& screen) {
  std::istringstream in(screen.Text());
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Compares whole words, so echo is found neither in -echo nor in echoe.
bool Has(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

TEST(TerminalEndToEndTest, SignalsGiveTheTerminalBackInNormalMode) {
  SKIP_WITHOUT_TMUX();
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    // The shell outlives the probe: stty reports the mode the probe left behind, and the sleep
    // keeps the terminal open while the screen is read.
    TmuxTerminal term({"sh", "-c",
                       std::string(kProbe) +
                           " --wait; stty -a; printf 'AFTER'; "
                           "exec sleep 2147483647"});
    ASSERT_TRUE(term.WaitFor(LooksFramed)) << term.last().Text();
    ASSERT_TRUE(term.Signal(signal_number));
    ASSERT_TRUE(term.WaitForText("AFTER")) << term.last().Text();
    const TmuxScreen screen = term.WaitStable();
    const std::vector<std::string> words = Words(screen);
    // stty writes a flag that is off with a minus before it, so both the word and its opposite are
    // looked for.
    for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"}) {
      EXPECT_TRUE(Has(words, flag)) << flag << "\n" << screen.Text();
      EXPECT_FALSE(Has(words, std::string("-") + flag)) << flag;
    }
    EXPECT_TRUE(screen.cursor.visible);
    // Text written afterwards is in the terminal's own colours.
    const int row = screen.cursor.row;
    const int column = screen.cursor.column - 1;  // the last R of AFTER
    EXPECT_EQ("R", screen.at(row, column).ch);
    EXPECT_EQ(kDefaultColor, screen.at(row, column).fg);
    EXPECT_EQ(kDefaultColor, screen.at(row, column).bg);
  }
}

TEST(TerminalEndToEndTest, ProgramEndRestoresTheCursor) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal term({kProbe});
  ASSERT_TRUE(term.WaitFor(LooksFramed)) << term.last().Text();
  term.SendText("q");
  ASSERT_TRUE(term.WaitExit());
  const TmuxScreen screen = term.WaitStable();
  // The frame stays on the screen, the cursor visible at the writing place.
  ExpectFramedScreen(screen);
  EXPECT_EQ((TmuxCursor{14, 10, true}), screen.cursor);
}

TEST(TerminalEndToEndTest, SmallWindowAsksForMoreAndRedrawsWhenEnlarged) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal term({kProbe});
  ASSERT_TRUE(term.WaitFor(LooksFramed)) << term.last().Text();
  term.Resize(20, 60);
  ASSERT_TRUE(term.WaitForText("Please enlarge the window to 80x25 (now 60x20)"))
      << term.last().Text();
  // The request replaces the frame: 20 rows and 60 columns are too few for it.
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
  // The wait above would also be met by -icanon; the whole word shows that line mode is on.
  EXPECT_TRUE(Has(Words(term.WaitStable()), "icanon"));
  EXPECT_TRUE(term.last().cursor.visible);
  term.SendText("fg");
  term.SendKeys({"Enter"});
  // The stty output has to be gone too, which a redraw of the changed cells alone would not
  // ensure.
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
  // A repaint of only the changed cells could leave the child's line standing.
  EXPECT_FALSE(screen.Contains("child wrote this"));
  EXPECT_EQ((TmuxCursor{14, 10, true}), screen.cursor);
}

}  // namespace

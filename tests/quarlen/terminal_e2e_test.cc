// quarlen in a real terminal (a tmux pane): the questions, the reports at
// the cursor's row from column 4 in black on green, and the cursor hidden
// while it runs and shown again at the end, a signal's end included.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/paths.h"
#include "tests/support/pipe_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace {

using testing_support::kDefaultColor;
using testing_support::OpenPipeWriter;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::TmuxCursor;
using testing_support::TmuxScreen;
using testing_support::TmuxTerminal;
using testing_support::WriteFile;

std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "\"r" + std::to_string(i) + ", x\",y\r\n";
  return s;
}

// What quarlen makes of Lines(from, to).
std::string Converted(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "r" + std::to_string(i) + ", x\ty\r\n";
  return s;
}

// True when `text` stands on `row` from column 4 in black on green, with
// the three columns before it untouched (blank, default colours) and the
// cell after it not green.
bool ShowsReport(const TmuxScreen& screen, int row, std::string_view text) {
  for (int column = 1; column <= 3; ++column) {
    const auto& cell = screen.at(row, column);
    if (cell.ch != " " || cell.bg != kDefaultColor) return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto& cell = screen.at(row, 4 + static_cast<int>(i));
    if (cell.ch != std::string(1, text[i]) || cell.fg != 0 || cell.bg != 2) {
      return false;
    }
  }
  return screen.at(row, 4 + static_cast<int>(text.size())).bg != 2;
}

// The pane's command: a shell runs `before`, then `quarlen in.csv out.txt`
// and `after`, and keeps the pane open.
std::vector<std::string> QuarlenInShell(std::string_view before, std::string_view after) {
  return {"sh", "-c",
          std::string(before) + testing_support::kQuarlenBinary + " in.csv out.txt" +
              std::string(after) + "; exec sleep 60"};
}

// Runs quarlen on `lines` lines in a shell (QuarlenInShell) in `dir` and
// returns the screen once `done` holds for it and it has settled.
TmuxScreen ScreenOnceDone(const TempDir& dir, int lines, std::string_view before,
                          std::string_view after,
                          const std::function<bool(const TmuxScreen&)>& done) {
  WriteFile(dir / "in.csv", Lines(1, lines));
  TmuxTerminal term(QuarlenInShell(before, after), testing_support::PaneIn(dir.path()));
  EXPECT_TRUE(term.started());
  EXPECT_TRUE(term.WaitFor(done)) << term.last().Text();
  return term.WaitStable();
}

void WriteAll(int fd, const std::string& bytes) {
  ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
}

TEST(QuarlenTerminalTest, QuestionsThenTheFinalReportBelowTheAnswers) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteFile(dir / "in.csv", Lines(1, 25));
  TmuxTerminal::Options options;
  options.working_directory = dir.path().string();
  TmuxTerminal term({testing_support::kQuarlenBinary}, options);
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.WaitForText("Name of CSV file to be converted?")) << term.last().Text();
  term.SendText("in.csv");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitForText("Name of tab-separated file to create?")) << term.last().Text();
  term.SendText("out.txt");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitExit()) << term.last().Text();
  EXPECT_EQ(0, term.exit_status());

  const TmuxScreen screen = term.Capture();
  EXPECT_EQ(0u, screen.Row(1).find("Name of CSV file to be converted?")) << screen.Text();
  EXPECT_EQ(0u, screen.Row(2).find("in.csv ")) << screen.Text();
  EXPECT_EQ(0u, screen.Row(3).find("Name of tab-separated file to create?"));
  EXPECT_EQ(0u, screen.Row(4).find("out.txt "));
  EXPECT_TRUE(ShowsReport(screen, 5, " 25 records processed - End of File. ")) << screen.Text();
  // The report stands: the cursor has gone on to the next line.
  EXPECT_EQ((TmuxCursor{6, 1, true}), screen.cursor);
  EXPECT_EQ(Converted(1, 25), ReadFile(dir / "out.txt"));
}

TEST(QuarlenTerminalTest, ProgressWhileRunningWithTheCursorHidden) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  const std::string pipe_path = dir / "in.csv";
  ASSERT_EQ(0, mkfifo(pipe_path.c_str(), 0600));
  TmuxTerminal::Options options;
  options.working_directory = dir.path().string();
  // A line of the shell's first, so that the cursor stands on row 2.
  TmuxTerminal term({"sh", "-c",
                     std::string("printf 'before\\r\\n'; exec ") + testing_support::kQuarlenBinary +
                         " in.csv out.txt"},
                    options);
  ASSERT_TRUE(term.started());
  const int writer = OpenPipeWriter(pipe_path);
  ASSERT_GE(writer, 0);
  WriteAll(writer, Lines(1, 10));
  EXPECT_TRUE(term.WaitFor([](const TmuxScreen& s) {
    return ShowsReport(s, 2, " 10 records processed ") && !s.cursor.visible;
  })) << term.last().Text();
  EXPECT_EQ(2, term.last().cursor.row);
  EXPECT_EQ(1, term.last().cursor.column);

  WriteAll(writer, Lines(11, 25));
  close(writer);
  ASSERT_TRUE(term.WaitExit()) << term.last().Text();
  EXPECT_EQ(0, term.exit_status());
  const TmuxScreen screen = term.Capture();
  EXPECT_TRUE(ShowsReport(screen, 2, " 25 records processed - End of File. ")) << screen.Text();
  EXPECT_EQ(0u, screen.Row(1).find("before "));
  EXPECT_EQ((TmuxCursor{3, 1, true}), screen.cursor);
}

// A shell's line editor draws its prompt on the cursor's line and clears
// the rest of it: the final report must not stand on that line.
TEST(QuarlenTerminalTest, TheFinalReportStaysWhenTheShellsPromptComesBack) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  const TmuxScreen screen =
      ScreenOnceDone(dir, 12, "printf 'before\\r\\n'; ", "; printf '\\r$ \\033[K'",
                     [](const TmuxScreen& s) { return s.Row(3).find("$ ") == 0; });
  EXPECT_TRUE(ShowsReport(screen, 2, " 12 records processed - End of File. ")) << screen.Text();
  EXPECT_EQ((TmuxCursor{3, 3, true}), screen.cursor);
}

// Keys typed while quarlen starts are the next program's: quarlen does not
// ask the terminal where the cursor is, so it reads nothing from it.
TEST(QuarlenTerminalTest, KeysTypedAheadAreLeftForTheShell) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  WriteFile(dir / "in.csv", Lines(1, 3));
  const std::string pipe_path = dir / "go";
  ASSERT_EQ(0, mkfifo(pipe_path.c_str(), 0600));
  // The shell waits on the pipe, so that the keys are typed before quarlen
  // starts; then `read` takes what quarlen left.
  TmuxTerminal term(QuarlenInShell("read go < go; ", "; read typed; echo \"got:$typed\""),
                    testing_support::PaneIn(dir.path()));
  ASSERT_TRUE(term.started());
  term.SendText("ahead");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitForText("ahead")) << term.last().Text();
  const int writer = OpenPipeWriter(pipe_path);
  ASSERT_GE(writer, 0);
  WriteAll(writer, "go\n");
  close(writer);
  EXPECT_TRUE(term.WaitForText("got:ahead")) << term.last().Text();
  EXPECT_TRUE(term.last().Contains(" 3 records processed - End of File. ")) << term.last().Text();
}

// A background job (its own process group, not the terminal's foreground
// one; with `stty tostop` any write to the terminal would stop it) converts
// without a report and never stops.
TEST(QuarlenTerminalTest, ABackgroundJobConvertsWithoutReports) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  const TmuxScreen screen =
      ScreenOnceDone(dir, 25, "set -m; stty tostop; ", " & wait $!; echo \"job:$?\"",
                     [](const TmuxScreen& s) { return s.Contains("job:"); });
  EXPECT_TRUE(screen.Contains("job:0")) << screen.Text();
  EXPECT_FALSE(screen.Contains("records processed")) << screen.Text();
  EXPECT_TRUE(screen.cursor.visible);
  EXPECT_EQ(Converted(1, 25), ReadFile(dir / "out.txt"));
}

TEST(QuarlenTerminalTest, CursorComesBackWhenASignalEndsTheRun) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  const std::string pipe_path = dir / "in.csv";
  ASSERT_EQ(0, mkfifo(pipe_path.c_str(), 0600));
  TmuxTerminal::Options options;
  options.working_directory = dir.path().string();
  TmuxTerminal term({testing_support::kQuarlenBinary, "in.csv", "out.txt"}, options);
  ASSERT_TRUE(term.started());
  const int writer = OpenPipeWriter(pipe_path);
  ASSERT_GE(writer, 0);
  WriteAll(writer, "a,b\r\n");
  ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) { return !s.cursor.visible; }))
      << term.last().Text();
  ASSERT_TRUE(term.Signal(SIGTERM));
  ASSERT_TRUE(term.WaitExit()) << term.last().Text();
  EXPECT_EQ(std::optional<int>(SIGTERM), term.exit_signal());
  EXPECT_TRUE(term.Capture().cursor.visible);
  close(writer);
}

}  // namespace

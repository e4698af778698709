// fixer in a real terminal (a tmux pane, 80x25) when the
// outside world interrupts it: SIGTERM, SIGHUP and SIGINT at the menu and
// in the middle of choice 2's echo, a suspend with Ctrl+Z and its resume
// with fg, and a window made too small and then large enough again. Each
// time the terminal comes back in its normal mode with the cursor visible
// and its own colours, and the symbol files hold only whole lines.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/menu_screen.h"
#include "tests/support/paths.h"
#include "tests/support/pipe_reader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace {

namespace fs = std::filesystem;
using testing_support::AfterFixer;
using testing_support::ExpectTerminalGivenBack;
using testing_support::kDefaultColor;
using testing_support::kFixerBinary;
using testing_support::kJobControlShell;
using testing_support::LeaveByChoiceSix;
using testing_support::PaneIn;
using testing_support::RunThenShowTerminal;
using testing_support::ShellPaneIn;
using testing_support::ShowsMenuAtItsEntry;
using testing_support::TempDir;
using testing_support::TmuxCursor;
using testing_support::TmuxScreen;
using testing_support::TmuxTerminal;
using testing_support::TypeAtTheEntry;

// Every menu text at its place, all bright white on magenta.
void ExpectMenu(const TmuxScreen& s) {
  EXPECT_EQ("Tallyquin Convertor ", s.Span(5, 31, 20));
  EXPECT_EQ("V1.0", s.Span(6, 38, 4));
  EXPECT_EQ("Create Files ----------1.)", s.Span(8, 27, 26));
  EXPECT_EQ("Update Files ----------2.)", s.Span(9, 27, 26));
  EXPECT_EQ("Tab Space Files -------3.)", s.Span(10, 27, 26));
  EXPECT_EQ("DOS Shell -------------4.)", s.Span(11, 27, 26));
  EXPECT_EQ("Bond Fix --------------5.)", s.Span(12, 27, 26));
  EXPECT_EQ(" --- Exit ---     6.)? ", s.Span(14, 32, 23));
  EXPECT_EQ("╔", s.at(1, 1).ch);
  EXPECT_EQ("╚", s.at(25, 1).ch);
  EXPECT_EQ("║", s.at(13, 80).ch);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_TRUE(s.SpanColors(row, 1, 80, 15, 5)) << "row " << row << "\n" << s.Text();
  }
}

// After the signal: fixer ended by it, and the terminal is as it was
// before fixer. The status line, written after fixer ended, is in the
// default colours too, at the start of a row.
void ExpectGivenBack(TmuxTerminal& term, int signal_number) {
  TmuxScreen screen;
  ASSERT_NO_FATAL_FAILURE(ExpectTerminalGivenBack(term, signal_number, &screen));
  for (int r = 1; r <= screen.rows; ++r) {
    if (screen.Row(r).rfind("status=", 0) == 0) {
      EXPECT_EQ(kDefaultColor, screen.at(r, 1).bg) << screen.Text();
    }
  }
}

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

TEST(SignalsEndToEndTest, SignalAtTheMenuGivesTheTerminalBack) {
  SKIP_WITHOUT_TMUX();
  // Besides the usual three, the others whose default action ends the
  // process (those that dump core are the probe's: a core file would land
  // in the folder).
  for (int signal_number :
       {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGVTALRM}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    TmuxTerminal term(RunThenShowTerminal(kFixerBinary), PaneIn(dir.path()));
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
    ASSERT_TRUE(term.Signal(signal_number));
    ExpectGivenBack(term, signal_number);
    // Nothing was written.
    EXPECT_EQ(std::vector<fs::path>{},
              std::vector<fs::path>(fs::directory_iterator(dir.path()), fs::directory_iterator()));
  }
}

// The download files of these tests: runs of 1,500 records of the
// symbols S000 to S299, and S000 again after S299. Record i holds the
// columns 1000000 + 7j to 1000000 + 7j + 6, j = i mod 1,000,000 (seven
// digits each); its symbol file line is columns 2, 7, 4, 5, 6, 3 and 8.
// A run's 85,500 bytes of lines fill the 64 KiB output buffer once before
// its file is closed, so the signal can meet a file with one write-out.
constexpr std::size_t kRunLength = 1500;
constexpr std::size_t kSymbols = 300;

std::string SymbolOf(std::size_t i) {
  const std::string number = std::to_string(i / kRunLength % kSymbols);
  return "S" + std::string(3 - number.size(), '0') + number;
}

std::string RecordText(std::size_t i) {
  const std::size_t n = 1000000 + 7 * (i % 1000000);
  std::string text = "\"" + SymbolOf(i) + "\"";
  for (std::size_t c = 0; c < 7; ++c) text += "," + std::to_string(n + c);
  return text + "\r\n";
}

std::string LineOf(std::size_t i) {
  const std::size_t n = 1000000 + 7 * (i % 1000000);
  std::string line;
  for (std::size_t c : {0, 5, 2, 3, 4, 1, 6}) {
    if (!line.empty()) line += ",";
    line += std::to_string(n + c);
  }
  return line + "\r\n";
}

// That download file's first `count` records.
std::string Download(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += RecordText(i);
  return text;
}

// Two symbol files are named pipes that the test reads only when it lets
// the run go on: a run's last write-out waits there for room in the pipe.
// Held at the first, the run has painted its last frame; drained after a
// pause longer than the echo's gap between paints, the run paints again at
// its next record and is then held at the second until after the signal,
// so choice 2 is still reading, echoing and writing whenever it comes.
constexpr const char* kFirstHeldFile = "S004.ASC";
constexpr const char* kSecondHeldFile = "S008.ASC";
constexpr std::size_t kDownloadRecords = 10 * kRunLength;

// The reading end of a named pipe made at `path`, opened without waiting.
int HeldPipe(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0) return -1;
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// An echo line on the screen: a symbol in column 1 and a number in the
// next print zone, from column 15.
bool ShowsEcho(const TmuxScreen& s) {
  static const std::regex kEcho("S[0-9]{3} {10}[ -][0-9]{7} .*");
  for (int row = 1; row <= 24; ++row) {
    if (std::regex_match(s.Row(row), kEcho)) return true;
  }
  return false;
}

// Each line ends with CR LF and holds seven comma-separated fields.
bool WholeLinesOfSevenFields(const std::string& bytes, std::string* why) {
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      *why = "ends inside a line: " + bytes.substr(start);
      return false;
    }
    const std::string line = bytes.substr(start, end - start);
    if (std::count(line.begin(), line.end(), ',') != 6 || line.find('\r') != std::string::npos) {
      *why = "a line without seven fields: " + line;
      return false;
    }
    start = end + 2;
  }
  return true;
}

TEST(SignalsEndToEndTest, SignalDuringTheEchoLeavesWholeLines) {
  SKIP_WITHOUT_TMUX();
  for (int signal_number : kSignals) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    dir.Write("data.out", Download(kDownloadRecords));
    const int first_held = HeldPipe(dir / kFirstHeldFile);
    const int second_held = HeldPipe(dir / kSecondHeldFile);
    ASSERT_GE(first_held, 0);
    ASSERT_GE(second_held, 0);
    TmuxTerminal term(RunThenShowTerminal(kFixerBinary), PaneIn(dir.path()));
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
    term.SendText("2");
    term.SendKeys({"Enter"});
    pollfd reached{first_held, POLLIN, 0};
    ASSERT_EQ(1, poll(&reached, 1, 30000)) << "the run wrote nothing to " << kFirstHeldFile;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::map<std::string, std::string> piped;  // what the pipes received
    piped[kFirstHeldFile] = testing_support::ReadToEnd(first_held);
    close(first_held);
    // Symbol files have been written out (S000.ASC to S002.ASC closed)
    // and the echo is on the screen.
    ASSERT_TRUE(term.WaitFor([&](const TmuxScreen& s) {
      return fs::exists(dir / "S003.ASC") && ShowsEcho(s);
    })) << term.last().Text();
    ASSERT_TRUE(term.Signal(signal_number));
    // A write waiting for room in the pipe holds the signal off until it
    // is done: drained, the pipe lets the run end.
    piped[kSecondHeldFile] = testing_support::ReadToEnd(second_held);
    close(second_held);
    ExpectGivenBack(term, signal_number);

    std::map<std::string, std::string> want;  // file name -> the lines of its records
    for (std::size_t i = 0; i < kDownloadRecords; ++i) want[SymbolOf(i) + ".ASC"] += LineOf(i);
    std::size_t lines = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name == "data.out") continue;
      SCOPED_TRACE(name);
      auto lines_sent = want.find(name);
      ASSERT_NE(want.end(), lines_sent) << "a file no record names";
      const std::string bytes = piped.count(name) != 0 ? piped[name] : dir.Read(name).value_or("");
      std::string why;
      EXPECT_TRUE(WholeLinesOfSevenFields(bytes, &why)) << why;
      EXPECT_EQ(0u, lines_sent->second.rfind(bytes, 0)) << "not the lines of its records";
      lines += static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    }
    // At least the two runs closed before the signal are on disk.
    EXPECT_GE(lines, 2 * kRunLength);
  }
}

// In a pane of kJobControlShell: starts fixer at the shell's prompt and
// waits for its menu.
void StartFixerFromTheShell(TmuxTerminal& term) {
  ASSERT_TRUE(term.WaitForText("$")) << term.last().Text();
  term.SendText(kFixerBinary);
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
}

// Once fixer is suspended: the shell says so, and the terminal is in the
// shell's own modes (canonical, echoing, the cursor shown).
void ExpectTheShellsModesWhileStopped(TmuxTerminal& term) {
  ASSERT_TRUE(term.WaitForText("Stopped")) << term.last().Text();
  term.SendText("stty -a");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitForText("icanon")) << term.last().Text();
  const TmuxScreen stopped = term.WaitStable();
  EXPECT_TRUE(stopped.HasWord("icanon")) << stopped.Text();
  EXPECT_TRUE(stopped.HasWord("echo")) << stopped.Text();
  EXPECT_TRUE(stopped.cursor.visible);
}

TEST(SignalsEndToEndTest, SuspendAndResumeRedrawTheMenu) {
  SKIP_WITHOUT_TMUX();
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash for job control";
  TempDir dir;
  TmuxTerminal term(kJobControlShell, ShellPaneIn(dir.path()));
  ASSERT_NO_FATAL_FAILURE(StartFixerFromTheShell(term));
  // Something typed before the suspend stays in the entry.
  ASSERT_TRUE(TypeAtTheEntry(term, "7"));

  term.SendKeys({"C-z"});
  ASSERT_NO_FATAL_FAILURE(ExpectTheShellsModesWhileStopped(term));

  term.SendText("fg");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) {
    return s.at(1, 1).ch == "╔" && s.Span(14, 55, 1) == "7" && !s.Contains("icanon") &&
           s.cursor == TmuxCursor{14, 56, true};
  })) << term.last().Text();
  const TmuxScreen screen = term.WaitStable();
  ExpectMenu(screen);
  EXPECT_FALSE(screen.Contains("Stopped")) << screen.Text();

  // The entry goes on as before: 7 is out of range and the menu comes
  // back without the frame; 6 ends the program.
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) {
    return s.at(1, 1).ch == " " && s.cursor == TmuxCursor{14, 55, true};
  })) << term.last().Text();
  ASSERT_TRUE(LeaveByChoiceSix(term, AfterFixer::kShellGoesOn));
}

// Every menu text on rows 1 to 24 of a window of 24 rows, bright white on
// magenta, with the cursor at the entry: all but the frame's bottom row.
bool ShowsMenuOn24Rows(const TmuxScreen& s) {
  if (s.rows != 24 || s.at(1, 1).ch != "╔" || s.at(24, 1).ch != "║" || s.at(24, 80).ch != "║" ||
      s.Span(8, 27, 26) != "Create Files ----------1.)" ||
      s.Span(14, 32, 23) != " --- Exit ---     6.)? " || s.cursor != TmuxCursor{14, 55, true}) {
    return false;
  }
  for (int row = 1; row <= 24; ++row) {
    if (!s.SpanColors(row, 1, 80, 15, 5)) return false;
  }
  return true;
}

TEST(SignalsEndToEndTest, WindowOf24RowsShowsTheMenuAndTakesAChoice) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  dir.Write("data.out", "\"ABC\",930301,1,2,3,4,5,6\r\n");
  TmuxTerminal::Options options = PaneIn(dir.path());
  options.rows = 24;
  TmuxTerminal term({kFixerBinary}, options);
  ASSERT_TRUE(term.WaitFor(ShowsMenuOn24Rows)) << term.last().Text();
  EXPECT_FALSE(term.last().Contains("Please enlarge")) << term.last().Text();
  term.SendText("1");
  term.SendKeys({"Enter"});
  // The symbol file is made at the start of the split and written at its
  // end: the wait is for its line, which comes before the menu again.
  ASSERT_TRUE(term.WaitFor([&](const TmuxScreen& s) {
    return dir.Read("ABC.ASC") == "930301,5,2,3,4,1,6\r\n" && ShowsMenuOn24Rows(s);
  })) << term.last().Text();
  EXPECT_EQ(std::optional<std::string>("930301,5,2,3,4,1,6\r\n"), dir.Read("ABC.ASC"));
  ASSERT_TRUE(LeaveByChoiceSix(term));
  // A row up: the shell's line below the notice scrolled the window once.
  const TmuxScreen end = term.WaitStable();
  EXPECT_EQ("Nortamp 14.5a/2", end.Span(12, 33, 15)) << end.Text();
  EXPECT_EQ((TmuxCursor{24, 1, true}), end.cursor);
}

TEST(SignalsEndToEndTest, SmallWindowAsksToEnlargeAndTheMenuComesBack) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  dir.Write("data.out", "\"ABC\",930301,1,2,3,4,5,6\r\n");
  TmuxTerminal term({kFixerBinary}, PaneIn(dir.path()));
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  ASSERT_TRUE(TypeAtTheEntry(term, "6"));

  const struct {
    int rows;
    int columns;
    const char* request;
  } kSizes[] = {
      {20, 60, "Please enlarge the window to 80x25 (now 60x20)"},
      {25, 79, "Please enlarge the window to 80x25 (now 79x25)"},
      {23, 80, "Please enlarge the window to 80x25 (now 80x23)"},
  };
  for (const auto& size : kSizes) {
    SCOPED_TRACE(size.request);
    term.Resize(size.rows, size.columns);
    ASSERT_TRUE(term.WaitForText(size.request)) << term.last().Text();
    EXPECT_FALSE(term.last().Contains("Tallyquin")) << term.last().Text();
    // Keys typed blind do nothing: the entry keeps its 6, and choice 1
    // does not run.
    term.SendKeys({"BSpace"});
    term.SendText("1");
    term.SendKeys({"Enter"});
    term.WaitStable();
    term.Resize(25, 80);
    ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) {
      return s.at(1, 1).ch == "╔" && s.Span(14, 55, 1) == "6" &&
             s.cursor == TmuxCursor{14, 56, true};
    })) << term.last().Text();
    const TmuxScreen screen = term.WaitStable();
    ExpectMenu(screen);
    EXPECT_FALSE(screen.Contains("Please enlarge")) << screen.Text();
    EXPECT_FALSE(dir.Read("ABC.ASC").has_value());
  }
  // The entry was kept through it all.
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitExit()) << term.last().Text();
  EXPECT_EQ(std::optional<int>(0), term.exit_status());
  EXPECT_EQ("Nortamp 14.5a/2", term.Capture().Span(12, 33, 15));  // scrolled once
}

// A signal while the request is shown: the request goes with the program,
// and the shell starts at the window's top-left.
TEST(SignalsEndToEndTest, SignalInASmallWindowErasesTheRequest) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  TmuxTerminal::Options options = PaneIn(dir.path());
  options.rows = 20;
  options.columns = 60;
  TmuxTerminal term(RunThenShowTerminal(kFixerBinary), options);
  ASSERT_TRUE(term.WaitForText("Please enlarge the window to 80x25 (now 60x20)"))
      << term.last().Text();
  ASSERT_TRUE(term.Signal(SIGTERM));
  TmuxScreen screen;
  ASSERT_NO_FATAL_FAILURE(ExpectTerminalGivenBack(term, SIGTERM, &screen));
  EXPECT_FALSE(screen.Contains("Please enlarge")) << screen.Text();
}

// An unattended run that ends while the window is too small for the
// screen: the request goes, and the report is written as plain lines from
// the window's top-left, so that it reaches the user; the shell goes on
// below it.
TEST(SignalsEndToEndTest, ReportOfARunEndedInASmallWindowIsWrittenAfterTheEnd) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;  // no data.out: choice 2 ends with "File not found"
  TmuxTerminal::Options options = PaneIn(dir.path());
  options.rows = 20;
  options.columns = 60;
  const std::string command = std::string("sleep 0.5; printf '2\\r\\n' | '") + kFixerBinary +
                              "'; echo \"status $?\"; sleep 30";
  TmuxTerminal term({"/bin/sh", "-c", command}, options);
  ASSERT_TRUE(term.WaitForText("status 1")) << term.last().Text();
  const TmuxScreen screen = term.WaitStable();
  EXPECT_EQ(0u, screen.Row(1).find("File not found in module FIXER    at address "))
      << screen.Text();
  // Then the line on standard error that says where.
  EXPECT_EQ(0u, screen.Row(2).find("fixer: data.out: File not found")) << screen.Text();
  EXPECT_EQ(0u, screen.Row(3).find("status 1")) << screen.Text();
  EXPECT_FALSE(screen.Contains("Please enlarge")) << screen.Text();
}

// A signal that ends fixer while the command processor has the terminal:
// the user's shell gets its own colours back, and the mode found at the
// start even though the child changed it.
TEST(SignalsEndToEndTest, SignalDuringTheHandOverGivesTheTerminalBack) {
  SKIP_WITHOUT_TMUX();
  if (testing_support::kWindowsUnderTest) GTEST_SKIP() << "POSIX by nature: a signal, sh";
  TempDir dir;
  dir.Write("datafix.bat",
            "stty -echo -icanon; echo $PPID > fixer.pid; echo child-runs; sleep 60\n");
  TmuxTerminal::Options options = PaneIn(dir.path());
  options.environment = {{"COMSPEC", "/bin/sh"}};
  TmuxTerminal term(RunThenShowTerminal(kFixerBinary), options);
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  term.SendText("3");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitFor([&](const TmuxScreen& s) {
    return s.Contains("child-runs") && dir.Read("fixer.pid").has_value();
  })) << term.last().Text();
  const int fixer_pid = std::stoi(dir.Read("fixer.pid").value_or("0"));
  ASSERT_GT(fixer_pid, 1);
  ASSERT_EQ(0, kill(fixer_pid, SIGTERM));
  ExpectGivenBack(term, SIGTERM);
}

// The report of a break-off: "*Break*" on the row above the key request.
void ExpectBreakOffReport(const TmuxScreen& report) {
  int request_row = 0;
  for (int r = 1; r <= report.rows; ++r) {
    if (report.Row(r).rfind("Hit any key to return to system", 0) == 0) request_row = r;
  }
  ASSERT_GT(request_row, 1) << report.Text();
  EXPECT_EQ("*Break* ", report.Span(request_row - 1, 1, 8)) << report.Text();
}

// The symbol files in `dir`, every file but the download and the bond
// file: each holds whole lines of seven fields. Their lines, counted.
std::size_t LinesOfTheSymbolFiles(const TempDir& dir) {
  std::size_t lines = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name == "data.out" || name == "tr.asc") continue;
    SCOPED_TRACE(name);
    const std::string bytes = dir.Read(name).value_or("");
    std::string why;
    EXPECT_TRUE(WholeLinesOfSevenFields(bytes, &why)) << why;
    lines += static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  }
  return lines;
}

// Ctrl+C typed while an action runs ends it as the break-off at the entry
// does: "*Break*" and the key request, exit status 1, the terminal given
// back, and the files closed on whole lines. The Ctrl+C comes in the same
// write as the Enter of the choice, so it is typed before the action's
// first record whatever the machine's speed. The bond fix leaves tr.asc
// whole.
TEST(SignalsEndToEndTest, CtrlCDuringAnActionBreaksItOff) {
  SKIP_WITHOUT_TMUX();
  if (testing_support::kWindowsUnderTest)
    GTEST_SKIP() << "Wine: Ctrl+C in the pane is SIGINT to Wine";
  constexpr std::size_t kRecords = 20000;
  std::string bond_file;
  for (std::size_t i = 0; i < kRecords; ++i)
    bond_file += "930301,101.5,101.25,100.75,101,10,20\r\n";
  for (const char* choice : {"1", "2", "5"}) {
    SCOPED_TRACE(choice);
    TempDir dir;
    dir.Write("data.out", Download(kRecords));
    dir.Write("tr.asc", bond_file);
    TmuxTerminal term(RunThenShowTerminal(kFixerBinary), PaneIn(dir.path()));
    ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
    ASSERT_TRUE(TypeAtTheEntry(term, choice));
    term.SendKeys({"Enter", "C-c"});
    ASSERT_TRUE(term.WaitForText("Hit any key to return to system")) << term.last().Text();
    const TmuxScreen report = term.WaitStable();
    ASSERT_NO_FATAL_FAILURE(ExpectBreakOffReport(report));
    if (std::string(choice) != "5") {  // the bond fix clears the screen first
      EXPECT_EQ(" --- Exit ---     6.)? " + std::string(choice) + " ", report.Span(14, 32, 25))
          << "the entry is not broken off: " << report.Text();
    }
    term.SendText("x");
    TmuxScreen after;
    ASSERT_NO_FATAL_FAILURE(ExpectTerminalGivenBack(term, std::nullopt, &after));
    EXPECT_TRUE(after.Contains("status=1")) << after.Text();

    if (std::string(choice) == "5") {
      EXPECT_EQ(std::optional<std::string>(bond_file), dir.Read("tr.asc"));
      continue;
    }
    EXPECT_LT(LinesOfTheSymbolFiles(dir), kRecords) << "broken off before the end";
  }
}

// The pane's terminal as the test sees it: whether it turns Ctrl+C into a
// signal now (ISIG), which fixer's raw mode never does and its action mode
// does.
bool PaneSignalsKeys(const std::string& pane_tty) {
  const int fd = open(pane_tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  termios mode{};
  const bool isig = tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ISIG) != 0;
  close(fd);
  return isig;
}

// What the pipe `fd` (opened with O_NONBLOCK) holds now, without waiting.
std::string ReadWaiting(int fd) {
  std::string got;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// True when `signal_number` waits for the process `pid` (it is stopped).
bool SignalPending(int pid, int signal_number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const unsigned long long bit = 1ull << (signal_number - 1);
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      if ((std::stoull(line.substr(7), nullptr, 16) & bit) != 0) return true;
    }
  }
  return false;
}

// True once the process `pid` has stopped: SIGSTOP takes effect a moment
// after kill() returns.
bool Stopped(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] == 'T';
}

// Ctrl+C typed in the middle of an action, as a signal from the terminal.
// The action is held at a symbol file that is a named pipe (a write-out of
// its run waits there for room until the test drains it), so that however
// fast the machine it is still running, in its terminal mode, when the key
// comes: a whole download of 300,000 records is split in less time than
// the test may need to see the split start. fixer is
// stopped (SIGSTOP) there, the Ctrl+C is typed and waits as a signal,
// fixer is continued and the pipe drained; it breaks the action off between
// two records. The shell around it takes SIGINT with a trap of its own (the
// terminal signals the whole group), so that it goes on to show the
// terminal afterwards; fixer starts with SIGINT at its default.
TEST(SignalsEndToEndTest, CtrlCTypedWhileAnActionRunsBreaksItOff) {
  SKIP_WITHOUT_TMUX();
  if (testing_support::kWindowsUnderTest) GTEST_SKIP() << "POSIX by nature: signals";
  if (access("/proc/self/status", R_OK) != 0) GTEST_SKIP() << "no /proc";
  TempDir dir;
  dir.Write("data.out", Download(kDownloadRecords));
  const int held = HeldPipe(dir / kFirstHeldFile);
  ASSERT_GE(held, 0);
  TmuxTerminal term(RunThenShowTerminal(std::string("trap : INT; '") + kFixerBinary + "'"),
                    PaneIn(dir.path()));
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  const int fixer_pid = term.pid();
  ASSERT_GT(fixer_pid, 1);
  std::string tty_path = term.Tmux({"display", "-p", "#{pane_tty}"}).value_or("");
  while (!tty_path.empty() && tty_path.back() == '\n') tty_path.pop_back();
  ASSERT_FALSE(tty_path.empty()) << "no terminal of the pane";
  ASSERT_FALSE(PaneSignalsKeys(tty_path)) << "raw mode at the menu";
  ASSERT_TRUE(TypeAtTheEntry(term, "2"));
  term.SendKeys({"Enter"});
  pollfd reached{held, POLLIN, 0};
  ASSERT_EQ(1, poll(&reached, 1, 30000)) << "the run wrote nothing to " << kFirstHeldFile;
  // The action cannot end before the pipe is drained, and its mode was set
  // before its first record; stopped, only fixer could change the mode.
  ASSERT_TRUE(PaneSignalsKeys(tty_path)) << "not in the action's mode while it runs";
  ASSERT_EQ(0, kill(fixer_pid, SIGSTOP));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Stopped(fixer_pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(Stopped(fixer_pid));
  term.SendKeys({"C-c"});
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!SignalPending(fixer_pid, SIGINT) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(SignalPending(fixer_pid, SIGINT)) << "the Ctrl+C was not a signal";
  ASSERT_TRUE(PaneSignalsKeys(tty_path)) << "the action's mode left while stopped";
  ASSERT_EQ(0, kill(fixer_pid, SIGCONT));
  std::map<std::string, std::string> want;  // file name -> the lines of its records
  for (std::size_t i = 0; i < kDownloadRecords; ++i) want[SymbolOf(i) + ".ASC"] += LineOf(i);
  // Drained meanwhile, so that the run's write-outs end and it goes on.
  std::string piped;
  ASSERT_TRUE(term.WaitFor([&](const TmuxScreen& s) {
    piped += ReadWaiting(held);
    return s.Contains("Hit any key to return to system");
  })) << term.last().Text();
  const TmuxScreen report = term.WaitStable();
  ASSERT_NO_FATAL_FAILURE(ExpectBreakOffReport(report));
  EXPECT_TRUE(ShowsEcho(report)) << report.Text();
  term.SendText("x");
  TmuxScreen after;
  ASSERT_NO_FATAL_FAILURE(ExpectTerminalGivenBack(term, std::nullopt, &after));
  EXPECT_TRUE(after.Contains("status=1")) << after.Text();
  piped += testing_support::ReadToEnd(held);  // fixer has ended: nothing more comes
  close(held);

  std::size_t lines = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name == "data.out") continue;
    SCOPED_TRACE(name);
    auto lines_sent = want.find(name);
    ASSERT_NE(want.end(), lines_sent) << "a file no record names";
    const std::string bytes = name == kFirstHeldFile ? piped : dir.Read(name).value_or("");
    std::string why;
    EXPECT_TRUE(WholeLinesOfSevenFields(bytes, &why)) << why;
    EXPECT_EQ(0u, lines_sent->second.rfind(bytes, 0)) << "not the lines of its records";
    lines += static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  }
  // The runs before the held one are written, and of the held one what
  // reached the pipe before the stop; the break came before the end.
  EXPECT_GT(lines, 4 * kRunLength);
  EXPECT_LT(lines, kDownloadRecords) << "broken off before the end";
}

// Keys typed during an action, in the write of the choice's Enter, are the
// menu's when it comes back: here the 6 that ends the run.
TEST(SignalsEndToEndTest, KeysTypedDuringAnActionWaitForTheMenu) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  dir.Write("data.out", Download(3000));
  TmuxTerminal term({kFixerBinary}, PaneIn(dir.path()));
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  ASSERT_TRUE(TypeAtTheEntry(term, "1"));
  term.SendKeys({"Enter", "6", "Enter"});
  ASSERT_TRUE(term.WaitExit()) << term.last().Text();
  EXPECT_EQ(std::optional<int>(0), term.exit_status());
  EXPECT_EQ(std::optional<std::string>(LineOf(1500) + LineOf(1501)),
            dir.Read("S001.ASC").value_or("").substr(0, 2 * LineOf(1500).size()));
  EXPECT_EQ(1500u, [&] {
    const std::string bytes = dir.Read("S001.ASC").value_or("");
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  }());
}

// Ctrl+Z during an action suspends fixer as the shell's job control
// expects, the terminal given back meanwhile; fg resumes the action, which
// runs to its end, and the menu comes back.
TEST(SignalsEndToEndTest, SuspendDuringAnActionAndResume) {
  SKIP_WITHOUT_TMUX();
  if (testing_support::kWindowsUnderTest) GTEST_SKIP() << "POSIX by nature: job control";
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash for job control";
  TempDir dir;
  dir.Write("data.out", Download(3000));
  TmuxTerminal term(kJobControlShell, ShellPaneIn(dir.path()));
  ASSERT_NO_FATAL_FAILURE(StartFixerFromTheShell(term));
  ASSERT_TRUE(TypeAtTheEntry(term, "2"));
  term.SendKeys({"Enter", "C-z"});
  ASSERT_NO_FATAL_FAILURE(ExpectTheShellsModesWhileStopped(term));
  // Stopped when typed, before the action's first record, not at the menu
  // after it.
  EXPECT_FALSE(dir.Read("S001.ASC").has_value());

  term.SendText("fg");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) {
    return ShowsMenuAtItsEntry(s) && s.Span(14, 55, 1) == " " && !s.Contains("icanon");
  })) << term.last().Text();
  ExpectMenu(term.WaitStable());
  const std::string bytes = dir.Read("S001.ASC").value_or("");
  EXPECT_EQ(1500, std::count(bytes.begin(), bytes.end(), '\n'));
  ASSERT_TRUE(LeaveByChoiceSix(term, AfterFixer::kShellGoesOn));
}

// The echo of a short choice 2 reaches the terminal: its last frame is
// painted before the menu comes back, whatever the paint limit skipped.
// What the terminal is sent is recorded with tmux's pipe-pane.
TEST(SignalsEndToEndTest, LastFrameOfTheEchoReachesTheTerminal) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  dir.Write("data.out", Download(5));
  const std::string sent = dir / "sent.bytes";
  TmuxTerminal term({kFixerBinary}, PaneIn(dir.path()));
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  ASSERT_TRUE(term.Tmux({"pipe-pane", "-o", "cat >> '" + sent + "'"}).has_value());
  ASSERT_TRUE(TypeAtTheEntry(term, "2"));
  term.SendKeys({"Enter"});
  // The last record's symbol and its last number, in the echo's last row.
  ASSERT_TRUE(term.WaitFor([&](const TmuxScreen& s) {
    const std::string bytes = dir.Read("sent.bytes").value_or("");
    return ShowsMenuAtItsEntry(s) && s.Span(14, 55, 1) == " " &&
           bytes.find("1000034") != std::string::npos;
  })) << dir.Read("sent.bytes").value_or("<none>");
  const std::string bytes = dir.Read("sent.bytes").value_or("");
  EXPECT_NE(std::string::npos, bytes.find("S000")) << bytes;
  ASSERT_TRUE(LeaveByChoiceSix(term));
}

}  // namespace

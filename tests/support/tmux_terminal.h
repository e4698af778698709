#pragma once
// A real terminal for end-to-end tests: a program runs in a pane of a fresh,
// private tmux server (80x25 unless asked otherwise), the test types keys,
// waits for the screen and reads it back with its colours and the cursor.
//
//   TEST(MenuEndToEnd, ShowsTheFrame) {
//     SKIP_WITHOUT_TMUX();
//     testing_support::TmuxTerminal::Options options;
//     options.working_directory = dir;
//     testing_support::TmuxTerminal term({kFixerBinary}, options);
//     // The menu waiting at its entry (tests/support/menu_screen.h):
//     ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
//     const auto screen = term.WaitStable();
//     EXPECT_EQ("╔", screen.at(1, 1).ch);
//     EXPECT_EQ(15, screen.at(1, 1).fg);
//     EXPECT_EQ(5, screen.at(1, 1).bg);
//     term.SendText("6");
//     term.SendKeys({"Enter"});
//     ASSERT_TRUE(term.WaitExit());
//     EXPECT_EQ(0, term.exit_status());
//     EXPECT_EQ((testing_support::TmuxCursor{17, 1, true}),
//               term.WaitStable().cursor);
//   }
//
// The server's socket name is unique to the object; the destructor kills the
// server and with it whatever still runs in the pane, and removes the
// server's socket. The program runs under a small shell that notes its exit
// status and then keeps the pane alive, so that the screen and the cursor it
// left (and the terminal's mode, e.g. with {"sh", "-c", "prog; stty -a"})
// can still be read after it has ended.
// Nothing here needs a terminal of the test's own: it works in CI.
//
// Waits poll the pane every 30 ms up to a generous timeout (20 s by default),
// so that a slow, loaded machine still passes; a wait that times out returns
// false and keeps the last capture in last() for the failure message.
// WaitStable only says that nothing changed for a moment: wait for what the
// program shows when it is done (WaitFor, WaitForText) first, then take the
// stable screen to compare.
//
// The program's environment is the test's own plus Options::environment;
// TERM is tmux's default. Keys go through tmux as a user's would, so a key's
// bytes are those of a VT/xterm-compatible terminal.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

// Colours are palette numbers 0 to 15 (0 black, 1 blue, ... 5 magenta, ...,
// 15 bright white), or kDefaultColor for the terminal's own colour.
inline constexpr int kDefaultColor = -1;

struct TmuxCell {
  std::string ch = " ";  // the character, in UTF-8
  int fg = kDefaultColor;
  int bg = kDefaultColor;
  bool operator==(const TmuxCell&) const = default;
};

// Row and column from 1, as on the program's own screen.
struct TmuxCursor {
  int row = 1;
  int column = 1;
  bool visible = true;
  bool operator==(const TmuxCursor&) const = default;
};
void PrintTo(const TmuxCursor& cursor, std::ostream* os);

struct TmuxScreen {
  int rows = 0;
  int columns = 0;
  std::vector<TmuxCell> cells;  // rows * columns, row by row
  TmuxCursor cursor;

  // Row and column from 1.
  const TmuxCell& at(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
  }
  // The characters of one row in UTF-8, trailing blanks included.
  std::string Row(int row) const;
  // The characters of `length` cells from (row, column), in UTF-8: compare
  // with the text expected at a position, e.g. Span(5, 31, 20).
  std::string Span(int row, int column, int length) const;
  // True when those cells all show foreground `fg` on background `bg`.
  bool SpanColors(int row, int column, int length, int fg, int bg) const;
  // Every row, each ended by "\n", trailing blanks cut: for failure output.
  std::string Text() const;
  bool Contains(std::string_view text) const;
  // True when `word` stands on the screen between blanks or row ends, such
  // as a flag that `stty -a` shows ("echo", not a part of "-echo" or
  // "echoe").
  bool HasWord(std::string_view word) const;
  bool operator==(const TmuxScreen&) const = default;
};

// Parses the output of `capture-pane -p -e -N` (rows of UTF-8 text with SGR
// colour sequences) into cells; rows shorter than `columns` are padded with
// blanks in the default colours. Exposed for its own test.
TmuxScreen ParseCapture(std::string_view capture, int rows, int columns);

// True when the tmux program can be started.
bool TmuxAvailable();

// How the pane is set up.
struct TmuxOptions {
  std::string working_directory;  // empty: the test's own
  // Extra environment of the program, besides the test's own environment
  // and TERM (tmux's default, a VT/xterm-compatible terminal).
  std::vector<std::pair<std::string, std::string>> environment;
  int rows = 25;
  int columns = 80;
};

// The options of a pane whose program starts in `folder`.
TmuxOptions PaneIn(const std::filesystem::path& folder);

// An interactive bash with job control and no start-up files, for the
// tests of jobs (Ctrl+Z, fg, background runs); its prompt is "$ ", set by
// ShellPaneIn, which is PaneIn with that prompt.
inline const std::vector<std::string> kJobControlShell = {"/bin/bash", "--norc", "--noprofile",
                                                          "-i"};
TmuxOptions ShellPaneIn(const std::filesystem::path& folder);

class TmuxTerminal {
 public:
  using Options = TmuxOptions;

  // Starts the server and the program `argv` (run directly, no shell; for a
  // shell command use {"sh", "-c", "..."}). started() tells whether that
  // worked.
  explicit TmuxTerminal(const std::vector<std::string>& argv, const Options& options = Options());
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  bool started() const { return started_; }

  // Types `text` as it is (each character a key press).
  void SendText(std::string_view text);
  // Presses keys by their tmux names: "Enter", "Escape", "C-c", "C-z",
  // "Left", "Right", "Home", "End", "IC" (Insert), "DC" (Delete), "BSpace",
  // "Tab", "F1", "C-Left", ...
  void SendKeys(const std::vector<std::string>& names);

  // The screen now: cells with colours, and the cursor.
  TmuxScreen Capture();
  // The last screen captured (by Capture or a wait).
  const TmuxScreen& last() const { return last_; }

  // Waits until `done` holds for the screen; false on timeout.
  bool WaitFor(const std::function<bool(const TmuxScreen&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Waits until the screen shows `text` somewhere (UTF-8, within one row).
  bool WaitForText(std::string_view text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Waits until the screen (cells and cursor) has stayed the same for
  // `quiet`, and returns it. On timeout returns the last capture.
  TmuxScreen WaitStable(std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
                        std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // True once the pane's program has ended.
  bool Exited();
  // Waits until the program has ended; false on timeout.
  bool WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The exit status of an ended program; nullopt while it runs or when a
  // signal ended it. (As the shell reports it: a status above 128 counts as
  // the signal of that number less 128.)
  std::optional<int> exit_status();
  // The signal that ended the program; nullopt while it runs or when it
  // exited.
  std::optional<int> exit_signal();

  // The process id of the innermost running process under the pane: the
  // program itself, or what a shell started as the program runs right now
  // (for {"sh", "-c", "prog; ..."}: prog while it runs). 0 when none runs
  // (not yet started, or ended).
  int pid();
  // Sends `signal_number` to pid(). False when that failed.
  bool Signal(int signal_number);
  // Resizes the window (the program gets SIGWINCH).
  void Resize(int rows, int columns);

  // Runs one tmux command against this server, e.g. {"display", "-p",
  // "#{pane_pid}"}; returns its standard output, or nullopt when it failed.
  std::optional<std::string> Tmux(const std::vector<std::string>& args);

 private:
  std::string Format(const std::string& format);

  std::string ReadStatusFile();

  std::string socket_;
  std::string target_;
  std::string status_dir_;  // holds the file of the exit status
  std::string status_file_;
  bool started_ = false;
  int rows_;
  int columns_;
  TmuxScreen last_;
};

// Whether a program gives the terminal back as it found it, when it ends or
// is ended from outside:
//
//   TmuxTerminal term(RunThenShowTerminal(kFixerBinary));
//   ASSERT_TRUE(term.WaitFor(ShowsMenu)) << term.last().Text();
//   ASSERT_TRUE(term.Signal(SIGTERM));
//   ExpectTerminalGivenBack(term, SIGTERM);
//
// The pane's command: the shell runs `command` (a shell command line), then
// shows its exit status as "status=N", the terminal's mode (stty -a) and
// the word AFTER in the colours the program left, and keeps the pane open.
std::vector<std::string> RunThenShowTerminal(std::string_view command);

// For a pane started with RunThenShowTerminal: waits for AFTER, then checks
// that the terminal is in its normal mode (icanon, echo, isig, icrnl, opost
// and ixon set), that the cursor is visible and that AFTER is in the
// terminal's own colours; given `signal_number`, also that this signal
// ended the program. The screen checked goes to `screen`, when given, for
// the test's own checks.
void ExpectTerminalGivenBack(TmuxTerminal& term, std::optional<int> signal_number,
                             TmuxScreen* screen = nullptr);

}  // namespace testing_support

// Skips the test when tmux is not installed.
#define SKIP_WITHOUT_TMUX()                    \
  do {                                         \
    if (!::testing_support::TmuxAvailable()) { \
      GTEST_SKIP() << "tmux is not installed"; \
    }                                          \
  } while (false)

/*
 * Runs a program in a detached tmux session, types into it and reads its screen back as cells with
 * colours. Each terminal has a tmux server of its own behind a unique socket name, and each
 * request to it is a separate tmux client that Run starts and waits for. Capture asks for size and
 * cursor, then for the text, which ParseCapture turns into a TmuxScreen; the waits poll through
 * it. The program's end is learnt another way: a wrapper shell in the pane writes the exit status
 * to a file in a private folder, and the exit queries read that file.
 */
#include "tests/support/tmux_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <thread>

#include "host/posix_calls.h"

extern char** environ;

namespace testing_support {
namespace {

// The pause between two looks in the waiting loops; each look at the screen costs two tmux
// processes.
constexpr auto kPollGap = std::chrono::milliseconds(30);

// Palette order (blue, green, cyan, red, ...) against the ANSI order of the
// SGR colours (red, green, yellow, blue, ...); the table is its own inverse.
constexpr int kAnsiToPalette[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The test's environment without the variables that would tie tmux to a
// server of the user's own.
std::vector<std::string> CleanEnvironment() {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // The "=" belongs to the match, so that other variables whose names begin with TMUX, such as
    // TMUX_TMPDIR, are passed on.
    if (entry.starts_with("TMUX=") || entry.starts_with("TMUX_PANE=")) continue;
    out.emplace_back(entry);
  }
  return out;
}

// A status of -1 also stands for a pipe that could not be made or a program that could not be
// started.
struct RunResult {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string output;
};

// Runs `argv` (found on PATH) with standard input and error on /dev/null and
// returns its standard output.
RunResult Run(const std::vector<std::string>& argv) {
  RunResult result;
  int pipe_fds[2];
  // The ends close on exec, so the child keeps only the copy that the dup2 action below puts on
  // descriptor 1.
  if (common::PipeCloseOnExec(pipe_fds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Has to live until the spawn call, as envp holds pointers into these strings.
  std::vector<std::string> env = CleanEnvironment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's writing end must go before the reading starts: while it is open, the read below
  // would never see the end of the output.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return result;
  }
  char buffer[8192];
  // The output is drained before the wait for the child; the other way round, a child that filled
  // the pipe would block and never exit.
  for (;;) {
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

std::string UniqueSocketName() {
  // The process id keeps test programs running side by side apart, the counter the terminals
  // within one of them, and the clock a later process that gets the same id.
  static std::atomic<int> counter{0};
  std::ostringstream name;
  name << "qt-test-" << getpid() << "-" << counter++ << "-"
       << std::chrono::steady_clock::now().time_since_epoch().count() % 1000000;
  return name.str();
}

// Applies the SGR parameters `params` ("97;45", "0", "38;5;13", "") to the
// colours.
void ApplySgr(std::string_view params, int& fg, int& bg) {
  // "97;45" becomes the codes 97 and 45: the foreground is 8 + kAnsiToPalette[7] = 15 and the
  // background kAnsiToPalette[5] = 5.
  std::vector<int> codes;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      // Any character that is no digit ends a number, so parameters parted by colons are split
      // like those parted by semicolons. A number left out counts as 0.
      codes.push_back(value);
      value = 0;
      any = false;
    }
  }
  // Adds the last number, which no separator follows. Empty parameters and a trailing ";" both
  // yield a 0 here, which resets the colours.
  if (any || codes.empty() || params.ends_with(';')) codes.push_back(value);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) {
      fg = bg = kDefaultColor;
    } else if (code >= 30 && code <= 37) {
      fg = kAnsiToPalette[code - 30];
    } else if (code >= 90 && code <= 97) {
      fg = 8 + kAnsiToPalette[code - 90];
    } else if (code >= 40 && code <= 47) {
      bg = kAnsiToPalette[code - 40];
    } else if (code >= 100 && code <= 107) {
      bg = 8 + kAnsiToPalette[code - 100];
    } else if (code == 39) {
      fg = kDefaultColor;
    } else if (code == 49) {
      bg = kDefaultColor;
    } else if ((code == 38 || code == 48) && i + 1 < codes.size()) {
      // The codes after 38 or 48 are arguments and have to be skipped, or they would be taken for
      // colours themselves: in "38;5;31" the 31 is a palette index, not red. For "38;5;13" the
      // result is 8 + kAnsiToPalette[5] = 13, and for "38;5;1" it is 4.
      int& target = code == 38 ? fg : bg;
      if (codes[i + 1] == 5 && i + 2 < codes.size()) {
        const int n = codes[i + 2];
        // Palette entries 0-15 of the 256 are the ANSI colours.
        target = n < 8 ? kAnsiToPalette[n] : n < 16 ? 8 + kAnsiToPalette[n - 8] : n;
        i += 2;
      } else if (codes[i + 1] == 2) {
        target = kDefaultColor;  // a true colour: no palette number
        i += 4;
      }
    }
    // Bold, reverse and the like are not colours: ignored.
  }
}

std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // A stray continuation byte or an invalid lead counts as one byte, so that the parser moves
  // forward on any input.
  return 1;
}

}  // namespace

void PrintTo(const TmuxCursor& cursor, std::ostream* os) {
  *os << "(" << cursor.row << ", " << cursor.column << ", "
      << (cursor.visible ? "visible" : "hidden") << ")";
}

std::string TmuxScreen::Row(int row) const {
  std::string out;
  // A cell may hold several bytes, as a frame character does, so a byte offset in the result is
  // not a column number.
  for (int column = 1; column <= columns; ++column) out += at(row, column).ch;
  return out;
}

std::string TmuxScreen::Span(int row, int column, int length) const {
  std::string out;
  // Stops at the right edge: a span that runs over it gives a shorter text, where SpanColors
  // returns false.
  for (int c = column; c < column + length && c <= columns; ++c) {
    out += at(row, c).ch;
  }
  return out;
}

bool TmuxScreen::SpanColors(int row, int column, int length, int fg, int bg) const {
  for (int c = column; c < column + length; ++c) {
    if (c > columns || at(row, c).fg != fg || at(row, c).bg != bg) return false;
  }
  return true;
}

std::string TmuxScreen::Text() const {
  std::string out;
  for (int row = 1; row <= rows; ++row) {
    std::string line = Row(row);
    // On a blank row the search gives npos, and npos + 1 is 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

bool TmuxScreen::Contains(std::string_view text) const {
  // Each row is searched by itself, so a text that wraps onto the next row is not found.
  for (int row = 1; row <= rows; ++row) {
    if (Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

bool TmuxScreen::HasWord(std::string_view word) const {
  // Words are compared whole, so "echo" is not found in "-echo" or "echoe".
  // ExpectTerminalGivenBack relies on this to tell a flag that is on from one that is off.
  std::istringstream in(Text());
  for (std::string w; in >> w;) {
    if (w == word) return true;
  }
  return false;
}

TmuxScreen ParseCapture(std::string_view capture, int rows, int columns) {
  TmuxScreen screen;
  screen.rows = rows;
  screen.columns = columns;
  // Cells that the capture does not reach keep the default cell; an empty capture gives a full
  // grid of them.
  screen.cells.assign(static_cast<std::size_t>(rows * columns), TmuxCell{});
  // The colours carry on from one row to the next, as tmux writes them.
  int fg = kDefaultColor;
  int bg = kDefaultColor;
  int row = 1;
  int column = 1;
  std::size_t i = 0;
  while (i < capture.size() && row <= rows) {
    const auto byte = static_cast<unsigned char>(capture[i]);
    if (byte == '\n') {
      ++row;
      column = 1;
      ++i;
    } else if (byte == 0x1b) {
      // CSI ... final byte; only SGR ("m") matters.
      std::size_t j = i + 1;
      if (j < capture.size() && capture[j] == '[') {
        ++j;
        const std::size_t params = j;
        // Digits and ";" lie below 0x40, so the first byte from 0x40 to 0x7e ends the sequence and
        // names it.
        while (j < capture.size() && !(capture[j] >= 0x40 && capture[j] <= 0x7e)) {
          ++j;
        }
        if (j < capture.size() && capture[j] == 'm') {
          ApplySgr(capture.substr(params, j - params), fg, bg);
        }
        // Steps over the final byte. When the capture breaks off inside the sequence, this lands
        // past its end and the loop stops.
        i = j + 1;
      } else {
        i = j + 1;  // a two-byte escape: not a cell
      }
    } else {
      // The minimum keeps a character cut off at the end of the capture within its bounds.
      const std::size_t length = std::min(Utf8Length(byte), capture.size() - i);
      // Characters beyond the last column are dropped. They can occur because the size and the
      // text come from two tmux calls, with room for a resize between them.
      if (column <= columns) {
        TmuxCell& cell = screen.cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
        cell.ch = std::string(capture.substr(i, length));
        cell.fg = fg;
        cell.bg = bg;
      }
      ++column;
      i += length;
    }
  }
  return screen;
}

bool TmuxAvailable() {
  // Asked once per process and remembered. A tmux that is not installed gives a status other than
  // 0.
  static const bool available = Run({"tmux", "-V"}).status == 0;
  return available;
}

TmuxOptions PaneIn(const std::filesystem::path& folder) {
  TmuxOptions options;
  options.working_directory = folder.string();
  return options;
}

TmuxOptions ShellPaneIn(const std::filesystem::path& folder) {
  TmuxOptions options = PaneIn(folder);
  options.environment = {{"PS1", "$ "}};
  return options;
}

TmuxTerminal::TmuxTerminal(const std::vector<std::string>& argv, const Options& options)
    : socket_(UniqueSocketName()), target_("h"), rows_(options.rows), columns_(options.columns) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tmux-terminal-XXXXXX";
  // mkdtemp replaces the X's in the string's own buffer, so from here on dir names the folder that
  // was made.
  if (mkdtemp(dir.data()) == nullptr || argv.empty()) return;
  status_dir_ = dir;
  status_file_ = dir + "/status";
  // remain-on-exit keeps the pane should the wrapper itself be killed; an
  // empty remain-on-exit-format keeps tmux from writing (and scrolling) a
  // notice into the screen then.
  std::vector<std::string> args = {"set-option",
                                   "-g",
                                   "remain-on-exit",
                                   "on",
                                   ";",
                                   "set-option",
                                   "-g",
                                   "remain-on-exit-format",
                                   "",
                                   ";",
                                   "new-session",
                                   "-d",
                                   "-s",
                                   target_,
                                   "-x",
                                   std::to_string(columns_),
                                   "-y",
                                   std::to_string(rows_)};
  if (!options.working_directory.empty()) {
    args.push_back("-c");
    args.push_back(options.working_directory);
  }
  for (const auto& [name, value] : options.environment) {
    args.push_back("-e");
    args.push_back(name + "=" + value);
  }
  // The wrapper: runs the program in the foreground of the pane, writes its
  // status ($0 is the status file), then holds the pane without a trace on
  // the screen.
  args.insert(args.end(), {"--", "/bin/sh", "-c",
                           "\"$@\"; echo $? > \"$0.new\"; mv \"$0.new\" \"$0\"; "
                           "exec sleep 2147483647",
                           status_file_});
  // After the script, sh -c takes the next word as $0 and the rest as "$@": the status file comes
  // first, then the program with its arguments, which the wrapper does not split again.
  for (const std::string& a : argv) args.push_back(a);
  // One client run carries both options and the new session, parted by the ";" arguments, so the
  // options are set before the pane exists.
  started_ = Tmux(args).has_value();
}

std::string TmuxTerminal::ReadStatusFile() {
  // An empty result means that no status has been written yet. The wrapper writes under another
  // name and then renames, so a file found here is complete.
  if (status_file_.empty()) return "";
  std::string text;
  const int fd = open(status_file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buffer[64];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

TmuxTerminal::~TmuxTerminal() {
  // The server leaves its socket behind when it is killed: it goes too, so
  // that runs of the tests do not fill tmux's folder.
  const std::string socket_path = started_ ? Format("#{socket_path}") : std::string();
  // The socket's path is asked for before this, as no server answers afterwards.
  Tmux({"kill-server"});
  if (!socket_path.empty()) unlink(socket_path.c_str());
  if (!status_dir_.empty()) {
    // Both names are tried because the wrapper may have been stopped before its rename, and rmdir
    // removes only an empty folder.
    unlink(status_file_.c_str());
    unlink((status_file_ + ".new").c_str());
    rmdir(status_dir_.c_str());
  }
}

std::optional<std::string> TmuxTerminal::Tmux(const std::vector<std::string>& args) {
  // -L picks this terminal's own server, and -f /dev/null keeps the user's tmux settings out of
  // it.
  std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult result = Run(argv);
  if (result.status != 0) return std::nullopt;
  return std::move(result.output);
}

std::string TmuxTerminal::Format(const std::string& format) {
  // A failed request reads as an empty string, which callers turn into a default or a 0.
  std::string out = Tmux({"display-message", "-p", "-t", target_, format}).value_or("");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void TmuxTerminal::SendText(std::string_view text) {
  // -l sends the characters as they are, so that "Enter" would be five letters and not the key;
  // "--" lets the text begin with a dash.
  Tmux({"send-keys", "-t", target_, "-l", "--", std::string(text)});
}

void TmuxTerminal::SendKeys(const std::vector<std::string>& names) {
  // Without -l, tmux looks each argument up as a key name, such as Enter or C-c.
  std::vector<std::string> args = {"send-keys", "-t", target_};
  args.insert(args.end(), names.begin(), names.end());
  Tmux(args);
}

TmuxScreen TmuxTerminal::Capture() {
  const std::string state =
      Format("#{pane_height} #{pane_width} #{cursor_y} #{cursor_x} #{cursor_flag}");
  // These values stay when tmux gives no answer: the last known size and a visible cursor at the
  // top left.
  int height = rows_, width = columns_, y = 0, x = 0, flag = 1;
  std::istringstream(state) >> height >> width >> y >> x >> flag;
  rows_ = height;
  columns_ = width;
  // -e keeps the colours as escape sequences, and -N keeps trailing blanks, whose background
  // colour would be lost otherwise.
  const std::string capture = Tmux({"capture-pane", "-p", "-e", "-N", "-t", target_}).value_or("");
  last_ = ParseCapture(capture, rows_, columns_);
  // tmux counts the cursor from 0 and the screen from 1: cursor_y 13 and cursor_x 54 become row
  // 14, column 55.
  last_.cursor = TmuxCursor{y + 1, x + 1, flag != 0};
  return last_;
}

bool TmuxTerminal::WaitFor(const std::function<bool(const TmuxScreen&)>& done,
                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The look comes before the clock is read, so even a timeout of zero checks once. After a
    // failure, last() holds the screen that was refused.
    if (done(Capture())) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollGap);
  }
}

bool TmuxTerminal::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitFor([&](const TmuxScreen& s) { return s.Contains(text); }, timeout);
}

TmuxScreen TmuxTerminal::WaitStable(std::chrono::milliseconds quiet,
                                    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  TmuxScreen before = Capture();
  auto since = std::chrono::steady_clock::now();
  for (;;) {
    std::this_thread::sleep_for(kPollGap);
    TmuxScreen now = Capture();
    const auto t = std::chrono::steady_clock::now();
    if (now != before) {
      // A screen that differs starts the quiet time again, so blinking or steady output runs into
      // the timeout.
      before = std::move(now);
      since = t;
    } else if (t - since >= quiet) {
      return before;
    }
    // The newest screen is returned here as well; the caller cannot tell from it that the screen
    // never settled.
    if (t > deadline) return before;
  }
}

bool TmuxTerminal::Exited() { return !ReadStatusFile().empty(); }

bool TmuxTerminal::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (Exited()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollGap);
  }
}

std::optional<int> TmuxTerminal::exit_status() {
  const std::string s = ReadStatusFile();
  // The shell reports a death by signal n as 128 + n: for "143" this is empty and exit_signal()
  // gives 15. Both are empty while the program still runs, and a program that itself exits with a
  // status above 128 counts as signalled.
  if (s.empty() || std::atoi(s.c_str()) > 128) return std::nullopt;
  return std::atoi(s.c_str());
}

std::optional<int> TmuxTerminal::exit_signal() {
  const std::string s = ReadStatusFile();
  if (s.empty() || std::atoi(s.c_str()) <= 128) return std::nullopt;
  return std::atoi(s.c_str()) - 128;
}

namespace {

// The first child of `pid`, 0 when it has none: from its list of children
// in /proc where Linux keeps one, else from pgrep (macOS, the BSDs).
int FirstChild(int pid) {
  if (pid <= 0) return 0;
  const std::string path =
      "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // pgrep prints one process id a line and atoi stops at the first line's end; no output gives 0.
  if (fd < 0) return std::atoi(Run({"pgrep", "-P", std::to_string(pid)}).output.c_str());
  char buffer[256];
  const ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return 0;
  buffer[n] = '\0';
  return std::atoi(buffer);
}

}  // namespace

int TmuxTerminal::pid() {
  // Down from the wrapper shell, first child by first child.
  int at = std::atoi(Format("#{pane_pid}").c_str());
  // Stays 0 when the wrapper has no child, as after the program's end, when the wrapper has become
  // sleep. The wrapper's own id is thus not returned.
  int innermost = 0;
  while ((at = FirstChild(at)) > 0) innermost = at;
  return innermost;
}

bool TmuxTerminal::Signal(int signal_number) {
  const int p = pid();
  // The test for a positive id matters: kill with 0 would signal the test's own process group.
  return p > 0 && kill(p, signal_number) == 0;
}

void TmuxTerminal::Resize(int rows, int columns) {
  // rows_ and columns_ are left alone here; the next Capture takes the new size from tmux.
  Tmux({"resize-window", "-t", target_, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::vector<std::string> RunThenShowTerminal(std::string_view command) {
  // The status is printed first, before stty replaces $?. AFTER comes last and without a line end,
  // so the cursor stays right behind it, and sleep keeps a prompt from following.
  return {"sh", "-c",
          std::string(command) +
              "; echo \"status=$?\"; stty -a; printf 'AFTER'; exec sleep 2147483647"};
}

void ExpectTerminalGivenBack(TmuxTerminal& term, std::optional<int> signal_number,
                             TmuxScreen* screen_out) {
  ASSERT_TRUE(term.WaitForText("AFTER")) << term.last().Text();
  const TmuxScreen screen = term.WaitStable();
  if (screen_out != nullptr) *screen_out = screen;
  if (signal_number) {
    // An end by signal 2, for example, has to show as "status=130". Without a signal number the
    // status is not checked.
    EXPECT_TRUE(screen.Contains("status=" + std::to_string(128 + *signal_number))) << screen.Text();
  }
  for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost", "ixon"}) {
    EXPECT_TRUE(screen.HasWord(flag)) << flag << "\n" << screen.Text();
    // stty writes a flag that is off with a dash before it, so the plain word must be there and
    // the dashed one must not.
    EXPECT_FALSE(screen.HasWord(std::string("-") + flag)) << flag;
  }
  EXPECT_TRUE(screen.cursor.visible);
  // Text written after the program is in the terminal's own colours.
  const int row = screen.cursor.row;
  const int column = screen.cursor.column - 1;  // the last R of AFTER
  // With the cursor in column 1 there is no cell to its left, and the reads below would leave the
  // row.
  ASSERT_GE(column, 1) << screen.Text();
  EXPECT_EQ("R", screen.at(row, column).ch);
  EXPECT_EQ(kDefaultColor, screen.at(row, column).fg);
  EXPECT_EQ(kDefaultColor, screen.at(row, column).bg);
}

}  // namespace testing_support

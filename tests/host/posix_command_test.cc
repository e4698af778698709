// The command processor, run for real in a temporary current directory.

#include "host/posix_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using common::CommandOutcome;
using common::ShellCommandProcessor;

// A temporary current directory and COMSPEC, both put back afterwards.
class CommandTest : public testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    if (const char* comspec = std::getenv("COMSPEC")) old_comspec_ = comspec;
    ::unsetenv("COMSPEC");
  }
  void TearDown() override {
    if (old_comspec_) {
      ::setenv("COMSPEC", old_comspec_->c_str(), 1);
    } else {
      ::unsetenv("COMSPEC");
    }
    std::filesystem::current_path(old_dir_);
  }

  static void Put(const std::string& name, std::string_view text, mode_t mode = 0644) {
    testing_support::WriteFile(name, text);
    ::chmod(name.c_str(), mode);
  }
  static std::optional<std::string> Get(const std::string& name) {
    return testing_support::ReadFile(name);
  }
  // COMSPEC becomes a program that writes its arguments, one a line.
  void RecordArguments() {
    Put("record", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > args\n", 0755);
    ::setenv("COMSPEC", (dir_ / "record").c_str(), 1);
  }

  ShellCommandProcessor processor_;
  testing_support::TempDir dir_;
  std::filesystem::path old_dir_;
  std::optional<std::string> old_comspec_;
};

// Standard error goes to a file while it lives.
class CaptureStandardError {
 public:
  explicit CaptureStandardError(const std::string& path) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~CaptureStandardError() {
    ::dup2(saved_, 2);
    ::close(saved_);
  }

 private:
  int saved_;
};

TEST_F(CommandTest, RunsABatchFileAsAScriptWithoutExecuteRights) {
  Put("DataFix.BAT", "echo \"ran $1 $2\" > marker\n", 0644);
  EXPECT_EQ(CommandOutcome::kRan, processor_.Run("datafix.bat one two"));
  EXPECT_EQ("ran one two\n", Get("marker"));
}

// A batch file kept with CR LF line ends, as on the system it comes from,
// runs as if it had plain line ends; a CR inside a line stays.
TEST_F(CommandTest, RunsABatchFileWithCarriageReturnLineEnds) {
  Put("datafix.bat",
      "echo \"ran $1\" > marker\r\necho \"$0\" >> marker\r\nprintf 'a\\rb' >> marker\r\n", 0644);
  EXPECT_EQ(CommandOutcome::kRan, processor_.Run("DATAFIX.BAT one"));
  EXPECT_EQ("ran one\ndatafix.bat\na\rb", Get("marker"));
}

// One too large to pass as an argument (a long history of comments) too.
// It runs from a private copy in the temporary folder, whose name is
// quoted for the shell (a blank and a quote in it), and the copy is gone
// afterwards.
TEST_F(CommandTest, RunsALargeBatchFileWithCarriageReturnLineEnds) {
  const std::string folder = dir_ / "tmp o'k";
  std::filesystem::create_directory(folder);
  const char* old_tmpdir = std::getenv("TMPDIR");
  const std::optional<std::string> saved_tmpdir =
      old_tmpdir != nullptr ? std::optional<std::string>(old_tmpdir) : std::nullopt;
  ::setenv("TMPDIR", folder.c_str(), 1);
  std::string text = "echo \"ran $1\" > marker\r\n";
  while (text.size() < 200 * 1024) text += "# an old note of the download set-up\r\n";
  text += "echo \"$0\" >> marker\r\n\x1a\r\necho after the end >> marker\r\n";
  Put("datafix.bat", text, 0644);
  const common::CommandResult result = processor_.Run("datafix.bat one");
  if (saved_tmpdir) {
    ::setenv("TMPDIR", saved_tmpdir->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(common::CommandResult(CommandOutcome::kRan, 0), result);
  EXPECT_EQ("ran one\ndatafix.bat\n", Get("marker"));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A batch file ends at its first byte 26, as on DOS: a Ctrl+Z that "copy
// con" left on a line of its own is not run as a command, nor one glued to
// the last word taken into it, and nothing after it runs.
TEST_F(CommandTest, ABatchFileEndsAtItsFirstControlZ) {
  const struct {
    const char* name;
    std::string_view text;
    std::string_view want;
  } kCases[] = {
      {"own line, CR LF", "echo one > marker\r\n\x1a\r\necho two >> marker\r\n", "one\n"},
      {"glued, CR LF", "echo one > marker\r\necho two >> marker\x1a", "one\ntwo\n"},
      {"glued, LF", "echo one > marker\x1a\necho two >> marker\n", "one\n"},
      {"first byte", "\x1a\necho two > marker\n", std::string_view()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("marker");
    Put("datafix.bat", c.text, 0644);
    EXPECT_EQ(common::CommandResult(CommandOutcome::kRan, 0), processor_.Run("datafix.bat"));
    if (c.want.empty()) {
      EXPECT_FALSE(Get("marker").has_value());
    } else {
      EXPECT_EQ(c.want, Get("marker"));
    }
  }
}

// A NUL byte (a file saved as UTF-16, a binary under the name) makes it no
// batch file: nothing of it runs, where a shell would silently stop at it
// or run the commands on either side. One after the Ctrl+Z is past its end.
TEST_F(CommandTest, ABatchFileWithANulByteIsNotRun) {
  Put("datafix.bat", std::string("echo one > marker\r\necho t\0wo >> marker\r\n", 40), 0644);
  EXPECT_EQ(common::CommandResult(CommandOutcome::kNotText), processor_.Run("datafix.bat"));
  EXPECT_FALSE(Get("marker").has_value());
  Put("datafix.bat", std::string("echo one > marker\r\n\x1a\0\0", 22), 0644);
  EXPECT_EQ(common::CommandResult(CommandOutcome::kRan), processor_.Run("datafix.bat"));
  EXPECT_EQ("one\n", Get("marker"));
}

TEST_F(CommandTest, GivesTheProcessorWhatEachCommandNeeds) {
  Put("datafix.bat", "", 0644);
  RecordArguments();
  EXPECT_EQ(CommandOutcome::kRan, processor_.Run(""));
  EXPECT_EQ("", Get("args"));  // a session: no arguments at all
  EXPECT_EQ(CommandOutcome::kRan, processor_.Run("DATAFIX.BAT  a\tb"));
  EXPECT_EQ("[datafix.bat]\n[a]\n[b]\n", Get("args"));
  EXPECT_EQ(CommandOutcome::kRan, processor_.Run("quarlen a.asc a.txt"));
  EXPECT_EQ("[-c]\n[quarlen a.asc a.txt]\n", Get("args"));
  EXPECT_EQ(CommandOutcome::kRan, processor_.Run("other.bat"));
  EXPECT_EQ("[-c]\n[other.bat]\n", Get("args"));
}

TEST_F(CommandTest, AMissingBatchFileDrawsTheShellsOwnMessage) {
  {
    CaptureStandardError capture("errors");
    // The shells' status for a command not found.
    EXPECT_EQ(common::CommandResult(CommandOutcome::kRan, 127), processor_.Run("datafix.bat"));
  }
  EXPECT_NE(std::string::npos, Get("errors").value_or("").find("datafix.bat"));
}

// The exit status comes back; a processor killed by a signal gives 128 and
// its number, as a shell would.
TEST_F(CommandTest, ACommandRunsToItsEndBeforeRunReturns) {
  ::setenv("COMSPEC", "/bin/sh", 1);
  EXPECT_EQ(common::CommandResult(CommandOutcome::kRan, 3),
            processor_.Run("sleep 0.2; echo done > marker; exit 3"));
  EXPECT_EQ("done\n", Get("marker"));
  EXPECT_EQ(common::CommandResult(CommandOutcome::kRan, 128 + SIGTERM),
            processor_.Run("kill -TERM $$"));
  ::setenv("COMSPEC", "", 1);  // empty counts as not set
  EXPECT_EQ(CommandOutcome::kRan, processor_.Run("echo sh > marker"));
  EXPECT_EQ("sh\n", Get("marker"));
}

TEST_F(CommandTest, AProcessorThatCannotStartIsReported) {
  ::setenv("COMSPEC", (dir_ / "no/such/command.com").c_str(), 1);
  EXPECT_EQ(CommandOutcome::kCannotStart, processor_.Run("datafix.bat"));
  EXPECT_EQ(CommandOutcome::kCannotStart, processor_.Run(""));
  Put("not_a_program", "x", 0644);
  ::setenv("COMSPEC", (dir_ / "not_a_program").c_str(), 1);
  EXPECT_EQ(CommandOutcome::kCannotStart, processor_.Run("x"));
}

volatile sig_atomic_t interrupts_seen = 0;

TEST_F(CommandTest, InterruptsAreIgnoredWhileWaitingAndDefaultInTheChild) {
  // The child sees neither signal ignored; the ones it sends the waiting
  // parent are dropped, not handled.
  if (::access("/proc/self/status", R_OK) != 0) {
    GTEST_SKIP() << "the child's ignored signals are read from /proc, which this system lacks";
  }
  Put("signals.bat",
      "grep SigIgn /proc/$$/status > ignored\n"
      "kill -INT $PPID; kill -QUIT $PPID\n",
      0644);
  struct sigaction mine {};
  mine.sa_handler = [](int) { interrupts_seen = interrupts_seen + 1; };
  interrupts_seen = 0;
  sigemptyset(&mine.sa_mask);
  struct sigaction saved_int, saved_quit;
  ::sigaction(SIGINT, &mine, &saved_int);
  ::sigaction(SIGQUIT, &mine, &saved_quit);

  EXPECT_EQ(CommandOutcome::kRan, processor_.Run("signals.bat"));

  struct sigaction after_int, after_quit;
  ::sigaction(SIGINT, &saved_int, &after_int);
  ::sigaction(SIGQUIT, &saved_quit, &after_quit);
  EXPECT_EQ(0, interrupts_seen);
  EXPECT_EQ(mine.sa_handler, after_int.sa_handler);  // put back
  EXPECT_EQ(mine.sa_handler, after_quit.sa_handler);
  const std::string ignored = Get("ignored").value_or("");
  ASSERT_EQ(0u, ignored.find("SigIgn:"));
  const unsigned long long mask = std::stoull(ignored.substr(7), nullptr, 16);
  EXPECT_EQ(0ull, mask & ((1ull << (SIGINT - 1)) | (1ull << (SIGQUIT - 1))));
}

}  // namespace

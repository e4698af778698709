// The command processor, run for real in a temporary current directory.

#include "common/posix_command.h"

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
TEST_F(CommandTest, RunsALargeBatchFileWithCarriageReturnLineEnds) {
  std::string text = "echo \"ran $1\" > marker\r\n";
  while (text.size() < 200 * 1024) text += "# an old note of the download set-up\r\n";
  text += "echo \"$0\" >> marker\r\n";
  Put("datafix.bat", text, 0644);
  EXPECT_EQ(CommandOutcome::kRan, processor_.Run("datafix.bat one"));
  EXPECT_EQ("ran one\ndatafix.bat\n", Get("marker"));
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
    EXPECT_EQ(CommandOutcome::kRan, processor_.Run("datafix.bat"));
  }
  EXPECT_NE(std::string::npos, Get("errors").value_or("").find("datafix.bat"));
}

TEST_F(CommandTest, ACommandRunsToItsEndBeforeRunReturns) {
  ::setenv("COMSPEC", "/bin/sh", 1);
  EXPECT_EQ(CommandOutcome::kRan, processor_.Run("sleep 0.2; echo done > marker; exit 3"));
  EXPECT_EQ("done\n", Get("marker"));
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

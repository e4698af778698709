// fixer against the limits and signals of its surroundings:
// a report written to a pipe whose reader has gone, the file size limit,
// the ending signals without a terminal (cron, a service, setsid) and in
// the middle of a write, background jobs, and a report with no terminal to
// be drawn on. Each time the files end in whole lines, the report is
// there, and a terminal comes back in its normal mode.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/posix_calls.h"
#include "tests/support/detached_run.h"
#include "tests/support/menu_screen.h"
#include "tests/support/paths.h"
#include "tests/support/pipe_reader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace {

using testing_support::DetachedOptions;
using testing_support::DetachedProcess;
using testing_support::DetachedRun;
using testing_support::ExpectTerminalGivenBack;
using testing_support::kFixerBinary;
using testing_support::kJobControlShell;
using testing_support::PaneIn;
using testing_support::RunDetached;
using testing_support::RunThenShowTerminal;
using testing_support::ShellPaneIn;
using testing_support::ShowsMenuAtItsEntry;
using testing_support::TempDir;
using testing_support::TmuxTerminal;

// `count` records of the symbol ABC; record i has the columns 100000 + i,
// 1 to 6, so its symbol file line is "100000+i,5,2,3,4,1,6".
std::string Records(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "\"ABC\"," + std::to_string(100000 + i) + ",1,2,3,4,5,6\r\n";
  return text;
}

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(100000 + i) + ",5,2,3,4,1,6\r\n";
  return text;
}

// Whole lines of the records' form: each ends with CR LF.
bool EndsInWholeLines(const std::string& bytes) { return bytes.empty() || bytes.ends_with("\r\n"); }

// The report of a failure meets a standard output whose reader has gone:
// the write fails (no SIGPIPE ends the run), and the report goes on to
// close the files, so the three lines buffered for ABC.ASC reach it.
TEST(LimitsEndToEndTest, ReportToAClosedPipeStillClosesTheFiles) {
  TempDir dir;
  dir.Write("data.out", Records(3) + "\"ES.H\",1,1,1,1,1,1,1\r\n");  // a bad file name
  int pipe_fds[2];
  ASSERT_EQ(0, common::PipeCloseOnExec(pipe_fds));
  close(pipe_fds[0]);  // the reader is gone before the run starts
  DetachedProcess fixer(kFixerBinary, {}, dir.path(),
                        DetachedOptions{"1\r\n", pipe_fds[1], std::nullopt});
  close(pipe_fds[1]);
  const DetachedRun ended = fixer.Wait();
  EXPECT_EQ(0, ended.signal);
  EXPECT_EQ(1, ended.status);
  EXPECT_EQ(std::optional<std::string>(Lines(3)), dir.Read("ABC.ASC"));
}

// The same on a terminal: standard output is a pipe to a program that has
// ended; the terminal is given back in its normal mode.
TEST(LimitsEndToEndTest, ReportToAClosedPipeGivesTheTerminalBack) {
  SKIP_WITHOUT_TMUX();
  TempDir dir;
  dir.Write("data.out", Records(3) + "\"ES.H\",1,1,1,1,1,1,1\r\n");
  TmuxTerminal term(RunThenShowTerminal(std::string("'") + kFixerBinary + "' | true"),
                    PaneIn(dir.path()));
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  term.SendText("1");
  term.SendKeys({"Enter"});
  ASSERT_NO_FATAL_FAILURE(ExpectTerminalGivenBack(term, std::nullopt));
  EXPECT_EQ(std::optional<std::string>(Lines(3)), dir.Read("ABC.ASC"));
}

// Under a file size limit the write that meets it fails (EFBIG, no
// SIGXFSZ ends the run): "Disk full", and the symbol file keeps whole
// lines only.
TEST(LimitsEndToEndTest, FileSizeLimitIsADiskFullWithWholeLines) {
  TempDir dir;
  dir.Write("data.out", Records(20000));  // 440,000 bytes of lines
  const unsigned long kLimit = 100000;
  const DetachedRun ended =
      DetachedProcess(kFixerBinary, {}, dir.path(), DetachedOptions{"1\r\n", -1, kLimit}).Wait();
  EXPECT_EQ(0, ended.signal);
  EXPECT_EQ(1, ended.status);
  EXPECT_NE(std::string::npos, ended.out.find("\r\nDisk full in module FIXER    at address "))
      << ended.out;
  const std::string written = dir.Read("ABC.ASC").value_or("");
  EXPECT_LE(written.size(), kLimit);
  EXPECT_GT(written.size(), 0u);
  EXPECT_EQ(0u, Lines(20000).rfind(written, 0)) << "not a prefix of whole lines";
  EXPECT_TRUE(EndsInWholeLines(written));
}

// Under a hard limit of 8 open files (the standard streams, data.out and
// file 2 take 5), a download sorted by date keeps no symbol file open
// between its records and is split all the same.
TEST(LimitsEndToEndTest, LowOpenFileLimitKeepsFewerFilesAndSplits) {
  if (testing_support::kProgramsEmulated) {
    GTEST_SKIP() << "the limit falls on the emulator, which needs more files than the program "
                    "(and Windows sets no limit of open files)";
  }
  TempDir dir;
  std::string data;
  std::string want[10];
  for (int day = 0; day < 5; ++day) {
    for (int s = 0; s < 10; ++s) {
      const std::string date = std::to_string(930104 + day);
      data += "\"S" + std::to_string(s) + "\"," + date + ",1,2,3,4,5,6\r\n";
      want[s] += date + ",5,2,3,4,1,6\r\n";
    }
  }
  dir.Write("data.out", data);
  const DetachedRun ended =
      RunDetached("/bin/sh", {"-c", std::string("ulimit -n 8 && exec '") + kFixerBinary + "'"},
                  dir.path(), "1\r\n6\r\n");
  EXPECT_EQ(0, ended.status) << ended.out;
  for (int s = 0; s < 10; ++s) {
    EXPECT_EQ(std::optional<std::string>(want[s]), dir.Read("S" + std::to_string(s) + ".ASC")) << s;
  }
}

// Whether the process `pid` is blocked writing to the named pipe `pipe`,
// as the kernel tells it: the wait channel ("pipe_write" or
// "anon_pipe_write"), or, where wait channels are hidden ("0"), the system
// call the process sleeps in, whose first argument is then a descriptor of
// the pipe. nullopt where the kernel tells neither.
std::optional<bool> BlockedWritingTo(pid_t pid, const std::string& pipe) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream wchan(proc + "/wchan");
  std::string channel;
  std::getline(wchan, channel);
  if (channel.ends_with("pipe_write")) return true;
  std::ifstream syscall(proc + "/syscall");
  std::string call, first_argument;
  if (!(syscall >> call >> first_argument))
    return channel.empty() || channel == "0" ? std::nullopt : std::optional<bool>(false);
  if (call == "running" || call == "-1" || !first_argument.starts_with("0x")) return false;
  // Compared by their files' identities (std::filesystem leaves that open
  // for two named pipes).
  const std::string descriptor =
      proc + "/fd/" + std::to_string(std::stoul(first_argument, nullptr, 16));
  struct stat written;
  struct stat named;
  return stat(descriptor.c_str(), &written) == 0 && stat(pipe.c_str(), &named) == 0 &&
         written.st_dev == named.st_dev && written.st_ino == named.st_ino;
}

// An ending signal that arrives while a write is under way takes effect
// after it: without a terminal, the symbol file (a named pipe here, read
// slowly, so that the write is sure to be under way) receives whole
// write-outs only.
TEST(LimitsEndToEndTest, EndingSignalDuringAWriteWaitsForItsEnd) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    dir.Write("data.out", Records(50000));
    const std::string symbol_file = dir / "ABC.ASC";
    ASSERT_EQ(0, mkfifo(symbol_file.c_str(), 0600));
    const int reader = open(symbol_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    DetachedProcess fixer(kFixerBinary, {}, dir.path(), DetachedOptions{"1\r\n", -1, std::nullopt});
    // The first write-out fills the pipe; taking 10,000 bytes lets the
    // second one in part of the way, and then it blocks.
    std::string got = testing_support::ReadSome(reader, 10000);
    ASSERT_EQ(10000u, got.size());
    // Where the kernel tells nothing (or the program runs under an
    // emulator, whose process is not the program's), a pause stands in.
    const bool told = !testing_support::kProgramsEmulated &&
                      BlockedWritingTo(fixer.pid(), symbol_file).has_value();
    const auto blocked_by = std::chrono::steady_clock::now() + std::chrono::seconds(told ? 20 : 2);
    while (!(told && BlockedWritingTo(fixer.pid(), symbol_file) == true) &&
           std::chrono::steady_clock::now() < blocked_by) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(!told || BlockedWritingTo(fixer.pid(), symbol_file) == true)
        << "the second write-out never waited for the pipe";
    ASSERT_EQ(0, kill(fixer.pid(), signal_number));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Drained to the end: the writer has gone when the pipe reports it.
    got += testing_support::ReadToEnd(reader);
    close(reader);
    const DetachedRun ended = fixer.Wait();
    EXPECT_EQ(signal_number, ended.signal);
    EXPECT_GT(got.size(), 65536u);
    EXPECT_EQ(0u, Lines(50000).rfind(got, 0)) << "not a prefix of whole lines";
    EXPECT_TRUE(EndsInWholeLines(got)) << got.substr(got.size() - 40);
  }
}

// With no controlling terminal but standard output a terminal (setsid),
// the report goes to standard output, where the user sees it.
TEST(LimitsEndToEndTest, ReportWithoutAControllingTerminalGoesToStandardOutput) {
  SKIP_WITHOUT_TMUX();
  if (access("/usr/bin/setsid", X_OK) != 0) GTEST_SKIP() << "no setsid";
  TempDir dir;  // no data.out
  const std::string command = std::string("printf '2\\r\\n' | setsid -w '") + kFixerBinary +
                              "'; echo \"status $?\"; sleep 30";
  TmuxTerminal term({"/bin/sh", "-c", command}, PaneIn(dir.path()));
  ASSERT_TRUE(term.WaitForText("status 1")) << term.last().Text();
  EXPECT_TRUE(term.last().Contains("File not found in module FIXER    at address "))
      << term.last().Text();
}

// Background jobs: with every stream redirected the run goes on headless
// and completes; with keys from the terminal it waits, stopped, until it
// is brought to the front, and then shows its menu.
TEST(LimitsEndToEndTest, BackgroundJobsLeaveTheTerminalAlone) {
  SKIP_WITHOUT_TMUX();
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash for job control";
  TempDir dir;
  dir.Write("data.out", Records(3));
  dir.Write("choices", "1\r\n6\r\n");
  TmuxTerminal term(kJobControlShell, ShellPaneIn(dir.path()));
  ASSERT_TRUE(term.WaitForText("$")) << term.last().Text();
  // tostop: a background job that writes to the terminal is stopped too;
  // set -b: a job's stop is reported at once, not at the next prompt.
  term.SendText(std::string("set -b; stty tostop; '") + kFixerBinary +
                "' <choices >report 2>&1 & wait $!; echo \"headless $?\"");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitForText("headless 0")) << term.last().Text();
  EXPECT_FALSE(term.last().Contains("Stopped")) << term.last().Text();
  EXPECT_EQ(std::optional<std::string>(Lines(3)), dir.Read("ABC.ASC"));

  term.SendText(std::string("'") + kFixerBinary + "' &");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitForText("Stopped")) << term.last().Text();
  EXPECT_FALSE(term.last().Contains("Tallyquin")) << term.last().Text();
  term.SendText("fg");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitFor(ShowsMenuAtItsEntry)) << term.last().Text();
  ASSERT_TRUE(LeaveByChoiceSix(term, testing_support::AfterFixer::kShellGoesOn));
}

}  // namespace

// quarlen in a real terminal (a tmux pane) ended by SIGINT or SIGHUP in the
// middle of a conversion (a named pipe as its input keeps it running): the
// terminal is back in its normal mode with the cursor visible and its own
// colours, and the output holds the lines converted so far, whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quarlen/convert_run.h"
#include "tests/support/detached_run.h"
#include "tests/support/paths.h"
#include "tests/support/pipe_reader.h"
#include "tests/support/pipe_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace {

using testing_support::ExpectTerminalGivenBack;
using testing_support::OpenPipeWriter;
using testing_support::ReadFile;
using testing_support::RunThenShowTerminal;
using testing_support::TempDir;
using testing_support::TmuxScreen;
using testing_support::TmuxTerminal;

TEST(QuarlenSignalsTest, SignalInTheMiddleGivesTheTerminalBack) {
  SKIP_WITHOUT_TMUX();
  // SIGUSR1 and SIGXCPU (ulimit -t) left the cursor hidden once.
  for (int signal_number : {SIGINT, SIGHUP, SIGUSR1, SIGXCPU}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    const std::string pipe_path = dir / "in.csv";
    ASSERT_EQ(0, mkfifo(pipe_path.c_str(), 0600));
    TmuxTerminal::Options options;
    options.working_directory = dir.path().string();
    TmuxTerminal term(
        RunThenShowTerminal(std::string(testing_support::kQuarlenBinary) + " in.csv out.txt"),
        options);
    ASSERT_TRUE(term.started());
    const int writer = OpenPipeWriter(pipe_path);
    ASSERT_GE(writer, 0);
    // 30 lines in one write, which the pipe hands over whole.
    std::string lines;
    std::string converted;
    for (int i = 1; i <= 30; ++i) {
      lines += "\"r" + std::to_string(i) + ", x\",y,z\r\n";
      converted += "r" + std::to_string(i) + ", x\ty\tz\r\n";
    }
    ASSERT_EQ(static_cast<ssize_t>(lines.size()), write(writer, lines.data(), lines.size()));
    ASSERT_TRUE(term.WaitFor([](const TmuxScreen& s) {
      return s.Contains(" 30 records processed ") && !s.cursor.visible;
    })) << term.last().Text();

    ASSERT_TRUE(term.Signal(signal_number));
    TmuxScreen screen;
    ASSERT_NO_FATAL_FAILURE(ExpectTerminalGivenBack(term, signal_number, &screen));
    close(writer);
    // The lines read before the signal, converted and whole; no report of
    // an end, since there was none.
    EXPECT_EQ(converted, ReadFile(dir / "out.txt").value_or("<missing>"));
    EXPECT_FALSE(screen.Contains("End of File")) << screen.Text();
  }
}

#if defined(__linux__)
// Holds this thread, and so the processes it starts, to the first `count`
// processors it may use (all of them for 0) while in scope.
class ProcessorsHeld {
 public:
  explicit ProcessorsHeld(unsigned count) {
    sched_getaffinity(0, sizeof saved_, &saved_);
    if (count == 0) return;
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &fewer);
        --count;
      }
    }
    sched_setaffinity(0, sizeof fewer, &fewer);
  }
  ~ProcessorsHeld() { sched_setaffinity(0, sizeof saved_, &saved_); }
  ProcessorsHeld(const ProcessorsHeld&) = delete;
  ProcessorsHeld& operator=(const ProcessorsHeld&) = delete;

 private:
  cpu_set_t saved_;
};
#else  // the processors the run may use stay as they are
struct ProcessorsHeld {
  explicit ProcessorsHeld(unsigned) {}
};
#endif

// An ordinary input is read and scanned on worker threads while the main
// thread writes; a signal that comes during a write waits for its end, as
// with one thread. The output is a named pipe read slowly, so that the
// first write (one block) blocks half way; each line keeps its length in
// the output, so whole writes end at multiples of the block size. The same
// on one processor (one thread), two, and all the run may use.
TEST(QuarlenSignalsTest, EndingSignalDuringAWriteWaitsForItsEnd) {
  for (const auto& [signal_number, processors] :
       {std::pair{SIGTERM, 1u}, {SIGINT, 1u}, {SIGTERM, 2u}, {SIGTERM, 0u}, {SIGINT, 0u}}) {
    SCOPED_TRACE(testing::Message() << strsignal(signal_number) << ", processors "
                                    << (processors == 0 ? "all" : std::to_string(processors)));
    TempDir dir;
    std::string lines;
    std::string converted;
    for (int i = 0; lines.size() < (std::size_t{4} << 20); ++i) {
      lines += "r" + std::to_string(1000000 + i) + ",x\r\n";
      converted += "r" + std::to_string(1000000 + i) + "\tx\r\n";
    }
    testing_support::WriteFile(dir / "in.csv", lines);
    const std::string out_path = dir / "out";
    ASSERT_EQ(0, mkfifo(out_path.c_str(), 0600));
    const int reader = open(out_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::optional<testing_support::DetachedProcess> started;
    {
      const ProcessorsHeld held(processors);
      started.emplace(testing_support::kQuarlenBinary, std::vector<std::string>{"in.csv", "out"},
                      dir.path());
    }
    testing_support::DetachedProcess& quarlen = *started;
    std::string got = testing_support::ReadSome(reader, 10000);
    ASSERT_EQ(10000u, got.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the write blocks
    ASSERT_EQ(0, kill(quarlen.pid(), signal_number));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    got += testing_support::ReadToEnd(reader);
    close(reader);
    EXPECT_EQ(signal_number, quarlen.Wait().signal);
    EXPECT_GE(got.size(), quarlen::kReadSize);
    EXPECT_EQ(0u, got.size() % quarlen::kReadSize) << got.size();
    EXPECT_EQ(0u, converted.rfind(got, 0)) << "not a prefix of the converted lines";
  }
}

}  // namespace

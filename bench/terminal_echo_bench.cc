// What the console costs while output pours in: echoed lines shown with
// Show(false) on a pseudo-terminal whose far end a thread reads away, as a
// fast terminal would. Build: ninja terminal_echo_bench.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "host/posix_console.h"
#include "tests/support/pseudo_terminal.h"

namespace {

// A pseudo-terminal of 80x25 with a reader on its far end.
class Pty {
 public:
  Pty() {
    int slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (!testing_support::OpenPseudoTerminal(&master_, &slave, &size)) return;
    tty_ = common::Tty::FromDescriptor(slave);
    reader_ = std::thread([fd = master_] {
      char buffer[65536];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~Pty() {
    tty_.reset();  // the reader sees the end
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
  }
  common::Tty* tty() { return tty_.get(); }

 private:
  int master_ = -1;
  std::unique_ptr<common::Tty> tty_;
  std::thread reader_;
};

void BM_ShowNothingChanged(benchmark::State& state) {
  Pty pty;
  common::TerminalSession session(pty.tty(), common::TerminalSession::Mode::kRawKeys);
  {
    common::TerminalConsole console(pty.tty(), session);
    console.Show(true);
    for (auto _ : state) console.Show(false);
  }
}
BENCHMARK(BM_ShowNothingChanged);

// One echoed record: a line of print zones, a line end (scrolling once the
// bottom is reached) and a show of the screen; `exact` paints every line,
// which is what the rate bound of Show(false) saves.
void EchoLines(benchmark::State& state, bool exact) {
  Pty pty;
  common::TerminalSession session(pty.tty(), common::TerminalSession::Mode::kRawKeys);
  {
    common::TerminalConsole console(pty.tty(), session);
    common::Screen& screen = console.screen();
    screen.SetColors(15, 5, 15);
    screen.Clear();
    for (auto _ : state) {
      screen.Write("ABC           930301        101.5         .25           -3");
      screen.LineEnd();
      console.Show(exact);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  }
}

void BM_EchoLine(benchmark::State& state) { EchoLines(state, false); }
BENCHMARK(BM_EchoLine);

void BM_EchoLineExact(benchmark::State& state) { EchoLines(state, true); }
BENCHMARK(BM_EchoLineExact);

}  // namespace

BENCHMARK_MAIN();

// Frame building and key decoding speed. Build: ninja renderer_bench.
#include <benchmark/benchmark.h>

#include <string>

#include "common/keys.h"
#include "common/renderer.h"
#include "common/screen.h"

namespace {

// The menu's look: bright white on magenta inside a double frame, with
// lines of text that change colour now and then.
common::Screen BusyScreen() {
  common::Screen screen;
  screen.SetColors(15, 5, 15);
  screen.Clear();
  for (int r = 1; r <= 24; ++r) {
    screen.SetColors(r % 3 == 0 ? 14 : 15, 5, 15);
    screen.SetPosition(r, 1);
    screen.Write("\xBA  AAPL    ,  123.25      ,  124.5     ,  122.75    ,  1E+07  \xCD\xCD\xCD");
  }
  return screen;
}

void BM_FullFrame(benchmark::State& state) {
  const common::Screen screen = BusyScreen();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string frame = common::RenderFrame(screen, nullptr);
    bytes += frame.size();
    benchmark::DoNotOptimize(frame);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_FullFrame);

// An echoed line that scrolled the screen: every row of 1-24 changed.
void BM_ScrolledFrame(benchmark::State& state) {
  const common::Screen before = BusyScreen();
  common::Screen after = before;
  after.SetPosition(24, 1);
  after.LineEnd();
  for (auto _ : state) {
    std::string frame = common::RenderFrame(after, &before);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_ScrolledFrame);

// One typed character: the common case while the entry waits.
void BM_OneCellFrame(benchmark::State& state) {
  const common::Screen before = BusyScreen();
  common::Screen after = before;
  after.SetPosition(14, 55);
  after.Write("7");
  after.SetCursorVisible(true);
  for (auto _ : state) {
    std::string frame = common::RenderFrame(after, &before);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_OneCellFrame);

void BM_DecodeKeys(benchmark::State& state) {
  const std::string input = "hello \xC3\xA9\xE2\x95\x90\x1b[D\x1b[1;5C\x1b[3~\x1bOH\r\x1b[27;5;13~";
  common::KeyDecoder decoder;
  for (auto _ : state) {
    int keys = 0;
    for (char c : input)
      keys += static_cast<int>(decoder.Feed(static_cast<std::uint8_t>(c)).size());
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_DecodeKeys);

}  // namespace

BENCHMARK_MAIN();

// Splitting redirected input into lines. Build: ninja line_splitter_bench.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "common/line_splitter.h"

namespace {

// One line of `state.range(0)` bytes with no line end, handed on in the
// blocks the programs read (64 KiB for fixer's entry, 4 KiB for quarlen's
// answers), with a look for a complete line after each block, as the
// readers do. A splitter that looked at the whole line again after each
// block would take time growing with the square of its length.
void BM_LongLineInBlocks(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const auto block = static_cast<std::size_t>(state.range(1));
  const std::string input(block, '7');
  for (auto _ : state) {
    common::LineSplitter lines;
    for (std::size_t given = 0; given < length; given += block) {
      lines.Append(input);
      benchmark::DoNotOptimize(lines.Next(false));
    }
    benchmark::DoNotOptimize(lines.Next(true));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LongLineInBlocks)
    ->Args({40 << 20, 64 << 10})
    ->Args({8 << 20, 4 << 10})
    ->Unit(benchmark::kMillisecond);

// Short lines (a choice, an answer) in 64 KiB blocks.
void BM_ShortLines(benchmark::State& state) {
  std::string input;
  while (input.size() < (64 << 10)) input += "15\r\n";
  for (auto _ : state) {
    common::LineSplitter lines;
    lines.Append(input);
    while (auto line = lines.Next(false)) benchmark::DoNotOptimize(line);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_ShortLines);

}  // namespace

BENCHMARK_MAIN();

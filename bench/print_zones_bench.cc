// The echo of the symbol file update on the screen model alone: a quote
// record's print list in print zones, two rows and two scrolls a record
// once the bottom is reached. Build: ninja print_zones_bench.
#include <benchmark/benchmark.h>

#include "common/screen.h"
#include "fixer/number_text.h"
#include "fixer/record_text.h"

namespace {

void BM_EchoRecord(benchmark::State& state) {
  common::Screen screen;
  screen.SetColors(15, 5, 15);
  screen.Clear();
  const fixer::PrintItem items[] = {"S0000", 930101.0f, 1000.0f, 101.5f,
                                    97.75f,  100.125f,  100.0f,  20.0f};
  for (auto _ : state) {
    fixer::PrintItems(screen, items);
    benchmark::DoNotOptimize(screen.version());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_EchoRecord);

}  // namespace

BENCHMARK_MAIN();

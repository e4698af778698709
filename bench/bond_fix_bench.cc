// The bond price fix: the conversion of one price, its "###.##" field, and
// the whole of choice 5 over a tr.asc of many records on disk (both passes,
// the echo into a screen model that is never painted).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/command.h"
#include "common/console.h"
#include "common/host.h"
#include "fixer/bond_fix.h"
#include "fixer/bond_price.h"
#include "fixer/context.h"

namespace {

std::vector<float> Prices(std::size_t count) {
  std::vector<float> prices;
  unsigned n = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    n = n * 1103515245u + 12345u;
    prices.push_back(static_cast<float>(n % 20000) / 100.0f - 50.0f);
  }
  return prices;
}

void BM_ConvertBondPrice(benchmark::State& state) {
  const std::vector<float> prices = Prices(4096);
  for (auto _ : state) {
    for (float price : prices) benchmark::DoNotOptimize(fixer::ConvertBondPrice(price));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(prices.size()));
}
BENCHMARK(BM_ConvertBondPrice);

void BM_PriceField(benchmark::State& state) {
  const std::vector<float> prices = Prices(4096);
  for (auto _ : state) {
    for (float price : prices) benchmark::DoNotOptimize(fixer::FormatPriceField(price));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(prices.size()));
}
BENCHMARK(BM_PriceField);

// A console that keeps the screen model and shows nothing.
class QuietConsole : public common::Console {
 public:
  common::Screen& screen() override { return screen_; }
  void Show(bool) override {}
  bool input_redirected() const override { return true; }
  bool output_redirected() const override { return true; }
  std::optional<common::Key> ReadKey() override { return std::nullopt; }
  std::optional<std::string> ReadLine() override { return std::nullopt; }
  void DiscardTypeAhead() override {}
  void Beep() override {}
  void WriteStandardOutput(std::string_view) override {}
  void SetEndLines(std::string_view) override {}
  void BeginHandOver() override {}
  std::optional<common::Position> EndHandOver() override { return std::nullopt; }

 private:
  common::Screen screen_;
};

class NoCommand : public common::CommandProcessor {
 public:
  common::CommandResult Run(std::string_view) override {
    return common::CommandOutcome::kCannotStart;
  }
};

void BM_BondFixOnDisk(benchmark::State& state) {
  namespace fs = std::filesystem;
  const auto records = static_cast<std::size_t>(state.range(0));
  const fs::path dir = fs::temp_directory_path() / ("bond_fix_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  std::string contents;
  const std::vector<float> prices = Prices(records * 4);
  for (std::size_t i = 0; i < records; ++i) {
    contents += std::to_string(940103 + i);
    for (std::size_t j = 0; j < 4; ++j) {
      contents.push_back(',');
      contents += std::to_string(prices[i * 4 + j] + 60.0f);
    }
    contents += ",12345,678\r\n";
  }
  const std::unique_ptr<common::FileSystem> files = common::OpenHostFileSystem();
  QuietConsole console;
  NoCommand command;
  fixer::Context context(console, *files, command);
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream("tr.asc", std::ios::binary) << contents;
    state.ResumeTiming();
    fixer::BondFix(context);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(contents.size()));
  fs::current_path(previous);
  fs::remove_all(dir);
}
BENCHMARK(BM_BondFixOnDisk)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

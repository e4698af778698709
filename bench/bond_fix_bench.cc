// The bond price fix: the conversion of one price, its "###.##" field, and
// the whole of choice 5 over a tr.asc of many records on disk (both passes,
// the echo into a screen model that is never painted), on a first day and
// on a day after it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// Times the bond price work at three scales: converting one price, formatting one price field, and
// running the whole fix over a file. All three draw on the same fixed-seed sequence, so every run
// sees the same prices. The first two loop over 4096 prices in memory. The third moves the process
// into a temporary folder, rewrites its input outside the timed part of each iteration, and
// restores the working directory before the folder is removed.
std::vector<float> Prices(std::size_t count) {
  std::vector<float> prices;
  unsigned n = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    n = n * 1103515245u + 12345u;
    // Gives -50.00 to 149.99 in steps of a cent: with a 32-bit unsigned, the first n is
    // 3554416254, the remainder 16254, the price 112.54.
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
  // The screen is a real one, so the cost of writing the echo into it stays in the measurement.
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

// Choice 5 in a folder of its own over a tr.asc of `records` lines of
// decimal prices. With `converted` true, the lines but the last are those
// of a converted tr.asc that tr1.asc holds, as on a day after the first:
// they are compared and copied through, and only the last is converted.
// Otherwise tr1.asc is absent, as on the first day: every line converted.
void RunBondFixOnDisk(benchmark::State& state, bool converted) {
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
  std::string user = contents;
  std::string work;
  if (converted) {
    // The first run's output, then one more day.
    const std::size_t last = contents.rfind("\r\n", contents.size() - 3) + 2;
    std::ofstream("tr.asc", std::ios::binary) << contents.substr(0, last);
    fs::remove("tr1.asc");
    fixer::BondFix(context);
    std::ifstream in("tr1.asc", std::ios::binary);
    work.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    user = work + contents.substr(last);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream("tr.asc", std::ios::binary) << user;
    if (converted) {
      std::ofstream("tr1.asc", std::ios::binary) << work;
    } else {
      fs::remove("tr1.asc");
    }
    state.ResumeTiming();
    fixer::BondFix(context);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(user.size()));
  fs::current_path(previous);
  fs::remove_all(dir);
}

void BM_BondFixOnDisk(benchmark::State& state) { RunBondFixOnDisk(state, false); }
BENCHMARK(BM_BondFixOnDisk)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BondFixNextDayOnDisk(benchmark::State& state) { RunBondFixOnDisk(state, true); }
BENCHMARK(BM_BondFixNextDayOnDisk)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

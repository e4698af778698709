// The CSV record scanner alone, on quote lines held in memory: bytes of
// input converted per second, for the usual shapes of input.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "quarlen/csv_scanner.h"

namespace {

// Lines of a quote download: a quoted name with a comma, a date, prices.
std::string QuoteLines(std::size_t size, const char* line_end) {
  std::string s;
  unsigned n = 12345;
  while (s.size() < size) {
    n = n * 1103515245u + 12345u;
    s += "\"ACME " + std::to_string(n % 1000) + ", Inc.\",2026-12-";
    s += std::to_string(10 + n % 18) + "," + std::to_string(n % 500) + ".25,";
    s += std::to_string(n % 700) + ".5," + std::to_string(n % 300) + ".125,";
    s += std::to_string(n % 999999) + line_end;
  }
  s.resize(size);
  return s;
}

void Run(benchmark::State& state, const std::string& input,
         quarlen::CsvScanPath path = quarlen::CsvScanPath::kFastest) {
  constexpr std::size_t kBlock = 1 << 20;
  std::vector<std::byte> out(quarlen::CsvOutputBound(kBlock));
  const auto bytes = std::as_bytes(std::span(input));
  for (auto _ : state) {
    quarlen::CsvScanState scan;
    std::size_t written = 0;
    for (std::size_t pos = 0; pos < bytes.size(); pos += kBlock) {
      written += quarlen::ConvertCsvBlockVia(
          path, scan, bytes.subspan(pos, std::min(kBlock, bytes.size() - pos)), out);
    }
    benchmark::DoNotOptimize(written);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(input.size()));
}

void BM_QuotedCrLf(benchmark::State& state) {
  static const std::string input = QuoteLines(64 << 20, "\r\n");
  Run(state, input);
}
BENCHMARK(BM_QuotedCrLf);

// The record-by-record reference, which the fast path must beat to stay.
void BM_QuotedCrLfRecords(benchmark::State& state) {
  static const std::string input = QuoteLines(64 << 20, "\r\n");
  Run(state, input, quarlen::CsvScanPath::kRecords);
}
BENCHMARK(BM_QuotedCrLfRecords);

void BM_QuotedLf(benchmark::State& state) {
  static const std::string input = QuoteLines(64 << 20, "\n");
  Run(state, input);
}
BENCHMARK(BM_QuotedLf);

// Small enough to stay in the processor's cache: the scan's own speed.
void BM_QuotedCrLfCached(benchmark::State& state) {
  static const std::string input = QuoteLines(256 << 10, "\r\n");
  Run(state, input);
}
BENCHMARK(BM_QuotedCrLfCached);

void BM_PlainText(benchmark::State& state) {
  static const std::string input(64 << 20, 'x');
  Run(state, input);
}
BENCHMARK(BM_PlainText);

}  // namespace

BENCHMARK_MAIN();

// Number text speed: ParseNumber on the fields of quote files and
// AppendNumber and WriteNumber on their values, one core, items (numbers) per second.
//
//   ninja -C build/release number_text_bench && build/release/number_text_bench

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fixer/number_text.h"

namespace {

// Times number parsing and three ways of producing number text, over one set of kCount floats per
// mix. Values draws the floats, and Fields turns them into text with FormatNumber, so the parser
// is fed what the formatter writes. Each benchmark prepares its input before the timed loop and
// then goes over the whole set in every iteration, which is why the item counts are iterations
// times kCount. The registrations at the end pair the benchmarks with mixes and, where it matters,
// a number form.
constexpr int kCount = 4096;

enum class Mix { kQuotes, kPrices, kDates, kVolumes, kAnyFloat };

// Values as they come in a download: a date, six prices in 1/8ths, 1/32nds
// and cents, a volume; or one kind alone; or any bit pattern (the slow
// paths: huge, tiny and subnormal values).
std::vector<float> Values(Mix mix) {
  // The fixed seed repeats the same values from run to run, but the standard leaves the
  // distributions' algorithms open, so another standard library may draw others.
  std::mt19937 rng(930301);
  // Days stop at 28, so each date drawn exists whatever the month: 93, 3 and 1 give 930301.
  std::uniform_int_distribution<int> day(1, 28), month(1, 12), year(90, 99);
  // Eighths of 8 to 4000 give 1 to 500 when divided by 8 and 0.25 to 125 when divided by 32.
  // Volumes stay below 2^24, so a float holds them exactly.
  std::uniform_int_distribution<int> cents(100, 50000), eighths(8, 4000), volume(0, 9'000'000);
  std::vector<float> values;
  // The size of the vector ends the loop, not i, because a round adds seven values, one, or none,
  // depending on the mix.
  for (int i = 0; values.size() < kCount; ++i) {
    const float date = static_cast<float>(year(rng) * 10000 + month(rng) * 100 + day(rng));
    const float price8 = static_cast<float>(eighths(rng)) / 8;
    const float price32 = static_cast<float>(eighths(rng)) / 32;
    const float price100 = static_cast<float>(cents(rng)) / 100;
    const float vol = static_cast<float>(volume(rng));
    switch (mix) {
      case Mix::kQuotes:
        // The negated price puts a minus sign among the fields.
        for (float v : {date, price8, price32, price100, price8, -price32, vol})
          values.push_back(v);
        break;
      case Mix::kPrices: values.push_back(i % 2 ? price8 : price100); break;
      case Mix::kDates: values.push_back(date); break;
      case Mix::kVolumes: values.push_back(vol); break;
      case Mix::kAnyFloat: {
        const auto bits = static_cast<std::uint32_t>(rng());
        // An exponent of all ones means infinity or NaN, so such patterns are dropped and another
        // round draws again; zeros and subnormals stay.
        if (((bits >> 23) & 0xFF) != 0xFF) values.push_back(std::bit_cast<float>(bits));
        break;
      }
    }
  }
  // The quote mix overshoots: 586 rounds of seven make 4102 values, and the last 6 are cut.
  values.resize(kCount);
  return values;
}

std::vector<std::string> Fields(Mix mix) {
  std::vector<std::string> fields;
  for (const float v : Values(mix)) {
    fields.push_back(fixer::FormatNumber(v, fixer::NumberForm::kFile));
  }
  return fields;
}

void BM_ParseNumber(benchmark::State& state, Mix mix) {
  const std::vector<std::string> fields = Fields(mix);
  std::size_t bytes = 0;
  // Counts the characters of the fields alone, with no separators, for the bytes per second.
  for (const auto& f : fields) bytes += f.size();
  for (auto _ : state) {
    for (const auto& field : fields) {
      benchmark::DoNotOptimize(fixer::ParseNumber(field, fixer::FieldKind::kFile));
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_AppendNumber(benchmark::State& state, Mix mix, fixer::NumberForm form) {
  const std::vector<float> values = Values(mix);
  std::string out;
  out.reserve(kCount * 16);
  for (auto _ : state) {
    // Clearing normally keeps the capacity, so the passes do not pay for allocation while the
    // texts average 16 characters or fewer.
    out.clear();
    for (const float v : values) fixer::AppendNumber(out, v, form);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Into a caller's buffer, as the record writers do it.
void BM_WriteNumber(benchmark::State& state, Mix mix, fixer::NumberForm form) {
  const std::vector<float> values = Values(mix);
  // WriteNumber is told no end of the buffer, so this size must suffice: 16 characters a number on
  // average, plus the extra room once for the whole run.
  std::vector<char> out(kCount * 16 + fixer::kNumberTextRoom);
  for (auto _ : state) {
    char* p = out.data();
    // Each call returns where the next number starts, so the texts lie end to end.
    for (const float v : values) p = fixer::WriteNumber(p, v, form);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_FormatNumber(benchmark::State& state, Mix mix) {
  const std::vector<float> values = Values(mix);
  for (auto _ : state) {
    for (const float v : values) {
      benchmark::DoNotOptimize(fixer::FormatNumber(v, fixer::NumberForm::kFile));
    }
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

using fixer::NumberForm;
BENCHMARK_CAPTURE(BM_ParseNumber, quotes, Mix::kQuotes);
BENCHMARK_CAPTURE(BM_ParseNumber, prices, Mix::kPrices);
BENCHMARK_CAPTURE(BM_ParseNumber, dates, Mix::kDates);
BENCHMARK_CAPTURE(BM_ParseNumber, volumes, Mix::kVolumes);
BENCHMARK_CAPTURE(BM_ParseNumber, any_float, Mix::kAnyFloat);
BENCHMARK_CAPTURE(BM_AppendNumber, quotes_file, Mix::kQuotes, NumberForm::kFile);
BENCHMARK_CAPTURE(BM_AppendNumber, quotes_screen, Mix::kQuotes, NumberForm::kScreen);
BENCHMARK_CAPTURE(BM_AppendNumber, prices, Mix::kPrices, NumberForm::kFile);
BENCHMARK_CAPTURE(BM_AppendNumber, dates, Mix::kDates, NumberForm::kFile);
BENCHMARK_CAPTURE(BM_AppendNumber, volumes, Mix::kVolumes, NumberForm::kFile);
BENCHMARK_CAPTURE(BM_AppendNumber, any_float, Mix::kAnyFloat, NumberForm::kFile);
BENCHMARK_CAPTURE(BM_WriteNumber, quotes_file, Mix::kQuotes, NumberForm::kFile);
BENCHMARK_CAPTURE(BM_WriteNumber, quotes_screen, Mix::kQuotes, NumberForm::kScreen);
BENCHMARK_CAPTURE(BM_WriteNumber, prices, Mix::kPrices, NumberForm::kFile);
BENCHMARK_CAPTURE(BM_WriteNumber, dates, Mix::kDates, NumberForm::kFile);
BENCHMARK_CAPTURE(BM_WriteNumber, any_float, Mix::kAnyFloat, NumberForm::kFile);
BENCHMARK_CAPTURE(BM_FormatNumber, quotes, Mix::kQuotes);

}  // namespace

BENCHMARK_MAIN();

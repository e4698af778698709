// Reading quote records and writing symbol lines, as the split of the
// download file does them, over files held in memory.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "fixer/files.h"
#include "fixer/record_text.h"

namespace {

constexpr std::string_view kRecord = "\"ABCDEF\",930301,101.5,102.25,100.75,101.5,12345,67890\r\n";
// A record whose numbers the split rewrites: a date of 8 digits, prices
// below 1 with their zero first, one below .1, a volume of 9 digits.
constexpr std::string_view kRewrittenRecord =
    "\"ABCDEF\",19930301,0.125,0.5,0.0625,0.25,123456789,20\r\n";

// A file over bytes held elsewhere that discards what is written to it.
class MemoryFile : public common::File {
 public:
  // The bytes are borrowed and must outlive the file. Without them the file is fit for writing
  // only, as Read and Size dereference the pointer.
  explicit MemoryFile(const std::string* bytes = nullptr) : bytes_(bytes) {}
  common::FileResult<std::size_t> Read(std::span<std::byte> buffer) override {
    // At the end of the bytes this is 0, so a read there returns a count of zero. The subtraction
    // is unsigned and relies on position_ staying within the string.
    const std::size_t n = std::min(buffer.size(), bytes_->size() - position_);
    std::memcpy(buffer.data(), bytes_->data() + position_, n);
    position_ += n;
    return {n};
  }
  common::FileFault Write(std::span<const std::byte> bytes) override {
    // Only the count grows, so output of any length takes no memory.
    written_ += bytes.size();
    return common::FileFault::kNone;
  }
  common::FileResult<std::uint64_t> Size() override { return {bytes_->size()}; }
  common::FileFault Seek(std::uint64_t offset) override {
    position_ = static_cast<std::size_t>(offset);
    return common::FileFault::kNone;
  }
  common::FileFault Truncate(std::uint64_t) override { return common::FileFault::kNone; }
  common::FileFault Close() override { return common::FileFault::kNone; }

 private:
  const std::string* bytes_;
  std::size_t position_ = 0;
  std::size_t written_ = 0;
};

std::string Repeated(std::size_t records, std::string_view record = kRecord) {
  std::string bytes;
  bytes.reserve(records * record.size());
  for (std::size_t i = 0; i < records; ++i) bytes.append(record);
  return bytes;
}

// One pass: every record read, and its symbol line written in split order.
void BM_ReadQuoteWriteSymbol(benchmark::State& state) {
  const std::size_t records = static_cast<std::size_t>(state.range(0));
  const std::string bytes = Repeated(records);
  for (auto _ : state) {
    // Built inside the timed loop, so the cost of setting up both files counts in each pass.
    fixer::InputFile in(std::make_unique<MemoryFile>(&bytes));
    fixer::OutputFile out(std::make_unique<MemoryFile>());
    fixer::QuoteRecord r;
    while (!fixer::AtEndOfData(in)) {
      fixer::ReadQuoteRecord(in, r);
      const auto& n = r.numbers;
      // The record's numbers 930301, 101.5, 102.25, 100.75, 101.5, 12345, 67890 go out as 930301,
      // 67890, 102.25, 100.75, 101.5, 101.5, 12345.
      fixer::WriteSymbolRecord(out, {n[0], n[5], n[2], n[3], n[4], n[1], n[6]});
    }
    // Closing belongs to the timed pass, so whatever work it does is measured too.
    out.Close();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadQuoteWriteSymbol)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The same pass as the split makes it: the fields the reading found the
// text of copied and not read, the rest written by WriteNumber.
void ReadQuoteWriteSymbolCopyingTexts(benchmark::State& state, std::string_view record) {
  const std::size_t records = static_cast<std::size_t>(state.range(0));
  const std::string bytes = Repeated(records, record);
  for (auto _ : state) {
    fixer::InputFile in(std::make_unique<MemoryFile>(&bytes));
    fixer::OutputFile out(std::make_unique<MemoryFile>());
    fixer::QuoteRecord r;
    while (!fixer::AtEndOfData(in)) {
      fixer::ReadQuoteRecord(in, r, fixer::RecordValues::kWithoutFileText);
      const auto& n = r.numbers;
      const auto& t = r.file_texts;
      fixer::WriteSymbolRecord(out, {n[0], n[5], n[2], n[3], n[4], n[1], n[6]},
                               {t[0], t[5], t[2], t[3], t[4], t[1], t[6]});
    }
    out.Close();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
void BM_ReadQuoteWriteSymbolCopyingTexts(benchmark::State& state) {
  ReadQuoteWriteSymbolCopyingTexts(state, kRecord);
}
BENCHMARK(BM_ReadQuoteWriteSymbolCopyingTexts)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The same over records whose numbers are rewritten.
void BM_ReadRewrittenWriteSymbolCopyingTexts(benchmark::State& state) {
  ReadQuoteWriteSymbolCopyingTexts(state, kRewrittenRecord);
}
BENCHMARK(BM_ReadRewrittenWriteSymbolCopyingTexts)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ReadQuoteRecord(benchmark::State& state) {
  const std::size_t records = static_cast<std::size_t>(state.range(0));
  const std::string bytes = Repeated(records);
  for (auto _ : state) {
    fixer::InputFile in(std::make_unique<MemoryFile>(&bytes));
    fixer::QuoteRecord r;
    while (!fixer::AtEndOfData(in)) {
      fixer::ReadQuoteRecord(in, r);
      // Nothing else uses the numbers here, so this keeps the compiler from dropping the work that
      // produced them.
      benchmark::DoNotOptimize(r.numbers);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadQuoteRecord)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_WriteSymbolRecord(benchmark::State& state) {
  // The values of kRecord, already in the order of a symbol line.
  const fixer::SymbolRecord values = {930301, 67890, 102.25f, 100.75f, 101.5f, 101.5f, 12345};
  // One file serves all iterations, so opening and closing it stay outside the timing.
  fixer::OutputFile out(std::make_unique<MemoryFile>());
  for (auto _ : state) fixer::WriteSymbolRecord(out, values);
  out.Close();
  // The byte count below is fixed at 46, 44 characters and the line end, and has to change along
  // with the values above.
  state.SetItemsProcessed(state.iterations());
  // "930301,67890,102.25,100.75,101.5,101.5,12345" CR LF
  state.SetBytesProcessed(state.iterations() * 46);
}
BENCHMARK(BM_WriteSymbolRecord);

}  // namespace

BENCHMARK_MAIN();

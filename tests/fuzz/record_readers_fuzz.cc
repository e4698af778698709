// Fuzz target: the item readers of the quote files, on any file contents.
//
// Properties: reading quote records gives what reading their items one by
// one gives (the same records, the same failure); reading records until the
// end of the data either ends cleanly
// or stops with one of the readers' own failures ("Input past end of file",
// "Overflow", "Type mismatch"), never anything else; every record read takes
// at least one byte, so the loop ends; and a symbol record written and read
// back gives each value as its own text reads (the line holds the seven
// texts, separated and ended as the reader expects).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fixer/error.h"
#include "fixer/files.h"
#include "fixer/number_text.h"
#include "fixer/record_text.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

using fixer::ErrorCode;

bool ReadersMayFailWith(ErrorCode code) {
  return code == ErrorCode::kInputPastEnd || code == ErrorCode::kOverflow ||
         code == ErrorCode::kTypeMismatch;
}

fixer::SymbolRecord WriteAndReadBack(const fixer::SymbolRecord& values) {
  auto sink = std::make_unique<fuzzing::BytesFile>("");
  fuzzing::BytesFile* file = sink.get();
  std::string line;
  {
    fixer::OutputFile out(std::move(sink));
    fixer::WriteSymbolRecord(out, values);
    out.Flush();
    line = file->written();
    out.Close();
  }
  fixer::InputFile in(std::make_unique<fuzzing::BytesFile>(line));
  return fixer::ReadSymbolRecord(in);
}

// What a run of reads gave: each record as bytes, then the failure's code.
template <typename ReadOne>
std::string ReadAll(std::string_view bytes, ReadOne read_one) {
  fixer::InputFile in(std::make_unique<fuzzing::BytesFile>(bytes));
  std::string seen;
  std::size_t records = 0;
  try {
    while (!fixer::AtEndOfData(in)) {
      seen += read_one(in);
      if (++records > bytes.size()) std::abort();  // a record took no byte
    }
  } catch (const fixer::FatalError& error) {
    if (!ReadersMayFailWith(error.code())) std::abort();
    seen += "failed " + std::to_string(static_cast<int>(error.code()));
  }
  return seen;
}

std::string Describe(std::string_view symbol, const std::array<float, 7>& numbers) {
  std::string text(symbol);
  text.push_back('\0');
  text.append(reinterpret_cast<const char*>(numbers.data()), sizeof numbers);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fixer::QuoteRecord quote;
  const std::string by_records = ReadAll(bytes, [&](fixer::InputFile& in) {
    fixer::ReadQuoteRecord(in, quote);
    return Describe(quote.symbol, quote.numbers);
  });
  const std::string by_items = ReadAll(bytes, [](fixer::InputFile& in) {
    const std::string symbol = fixer::ReadTextItem(in);
    std::array<float, 7> numbers;
    for (float& n : numbers) n = fixer::ReadNumberItem(in);
    return Describe(symbol, numbers);
  });
  if (by_records != by_items) std::abort();
  ReadAll(bytes, [&](fixer::InputFile& in) {
    const fixer::SymbolRecord values = fixer::ReadSymbolRecord(in);
    const fixer::SymbolRecord back = WriteAndReadBack(values);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string text = fixer::FormatNumber(values[i], fixer::NumberForm::kFile);
      if (back[i] != fixer::ParseNumber(text).value) std::abort();
    }
    return std::string();
  });
  return 0;
}

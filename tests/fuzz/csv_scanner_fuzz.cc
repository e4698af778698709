// Fuzz target: the block scanner of the comma-to-tab converter against the
// plain byte-at-a-time model, on any input cut into blocks at places the
// input itself chooses. The two must give the same bytes and the same count.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quarlen/csv_scanner.h"
#include "tests/support/csv_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte seeds the block sizes: 1 to 256 bytes a block, varying.
  std::uint32_t seed = data[0] * 2654435761u + 1;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  quarlen::CsvScanState state;
  std::string output;
  std::vector<std::byte> out;
  std::size_t at = 0;
  while (at < input.size() && !state.end_of_data) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t block = std::min<std::size_t>(input.size() - at, 1 + (seed >> 24));
    out.resize(quarlen::CsvOutputBound(block));
    const auto bytes = std::as_bytes(std::span(input.data() + at, block));
    const std::size_t written = quarlen::ConvertCsvBlock(state, bytes, out);
    output.append(reinterpret_cast<const char*>(out.data()), written);
    at += block;
  }
  out.resize(quarlen::CsvOutputBound(0));
  output.append(reinterpret_cast<const char*>(out.data()), quarlen::FinishCsv(state, out));

  const quarlen_testing::Converted want = quarlen_testing::ReferenceConvert(input);
  if (output != want.output || state.records != want.lines) std::abort();
  return 0;
}

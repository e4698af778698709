#pragma once
// The CSV record scanner: comma-separated input in, tab-separated lines out.
//
// The input is a plain byte stream (every byte value 0 to 255 may occur),
// handed over in blocks of any size; a record may span any number of blocks.
// Per byte:
//   26 (SUB)      ends the data; nothing after it is read.
//   34 (")        flips the in-quotes flag and is dropped.
//   44 (,)        inside quotes stays a comma, outside becomes a tab (9).
//   13 or 10      ends the record when it is not empty (the output gets
//                 CR LF and the in-quotes flag starts afresh); otherwise it
//                 is dropped, so empty lines and the LF of CR LF vanish.
//   anything else is copied unchanged, tabs and the bytes 0 and 255 too.
// A record's bytes are written out as they come: every record that holds a
// byte is written, the last one without a line end and the one in front of
// a SUB included (FinishCsv ends it).

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/end_of_data.h"

namespace quarlen {

// The bytes that the scan acts on.
inline constexpr std::uint8_t kCsvSub = common::kEndOfData;
inline constexpr std::uint8_t kCsvQuote = 34;
inline constexpr std::uint8_t kCsvComma = 44;
inline constexpr std::uint8_t kCsvCr = 13;
inline constexpr std::uint8_t kCsvLf = 10;
inline constexpr std::uint8_t kCsvTab = 9;

// What the scan carries from one block to the next.
struct CsvScanState {
  bool in_quotes = false;     // inside a double-quoted stretch of the record
  bool record_open = false;   // the current record has bytes (already output)
  bool end_of_data = false;   // EndOfData: a SUB was met, or FinishCsv ran
  std::uint64_t records = 0;  // records ended so far (lines written)
};

// Room that ConvertCsvBlock and FinishCsv may use beyond the bytes they
// report written: the fast path stores whole 64-byte groups and trims
// afterwards.
inline constexpr std::size_t kCsvOutputSlack = 128;

// The output room that a block of `input_size` bytes needs: a record of one
// byte and a one-byte line end become three bytes, and the record carried in
// from the block before may end at the block's first byte.
constexpr std::size_t CsvOutputBound(std::size_t input_size) {
  return input_size + input_size / 2 + 2 + kCsvOutputSlack;
}

// What ReadCsvRecord took and gave.
struct CsvRecordRead {
  std::size_t read = 0;     // input bytes consumed
  std::size_t written = 0;  // output bytes written
};

// One record, byte by byte: converts `input` until the record in hand (the
// one carried in, or the next that holds a byte) ends with its line end,
// a SUB comes (state.end_of_data set, the SUB consumed) or the input runs
// out. `out` must hold at least CsvOutputBound(input.size()) bytes. This is
// the scan's reference: every faster way gives its bytes.
CsvRecordRead ReadCsvRecord(CsvScanState& state, std::span<const std::byte> input,
                            std::span<std::byte> out);

// Converts the records in `block`, writing the converted bytes to `out`,
// which must hold at least CsvOutputBound(block.size()) bytes. Returns the
// number of bytes written. After a SUB it sets state.end_of_data and ignores
// the rest of the block; once end_of_data is set it reads nothing.
std::size_t ConvertCsvBlock(CsvScanState& state, std::span<const std::byte> block,
                            std::span<std::byte> out);

// The ways through a block: the 64-byte groups where the processor has them
// (quarlen/csv_groups.h), else record by record; or record by record only,
// the reference, for tests and benchmarks. Both give the same bytes.
enum class CsvScanPath { kFastest, kRecords };
std::size_t ConvertCsvBlockVia(CsvScanPath path, CsvScanState& state,
                               std::span<const std::byte> block, std::span<std::byte> out);

// Where the scan of `block` stops depending on the state it enters with:
// the offset just behind the first line end that follows a record byte
// (anything but a quote, a line end or a SUB). That line end ends a record
// whatever came before, so from there on the scan goes as from the fresh
// state (not in quotes, no record open) for every entry state. block.size()
// when there is no such line end, or a SUB comes before it.
std::size_t CsvSettledStart(std::span<const std::byte> block);

// Ends the data: a record left open gets its CR LF and is counted. `out`
// must hold at least CsvOutputBound(0) bytes. Returns the bytes written (0
// or 2) and sets state.end_of_data.
std::size_t FinishCsv(CsvScanState& state, std::span<std::byte> out);

}  // namespace quarlen

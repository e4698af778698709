/*
 * Turns CSV bytes into tab-separated lines: commas outside quotes become tabs, quotes are dropped,
 * and blank lines vanish. The scan state carries the open record and the quote parity between
 * calls, so blocks must come in file order. A block goes through the group scan first, then record
 * by record for what that leaves. FinishCsv comes after the last block, to end a record still
 * open.
 */
#include "quarlen/csv_scanner.h"

#include <cassert>

#include "quarlen/csv_groups.h"

namespace quarlen {

namespace {

const std::uint8_t* Bytes(std::span<const std::byte> block) {
  return reinterpret_cast<const std::uint8_t*>(block.data());
}

// The record-by-record way through the bytes of [in, end) from `out` on;
// returns behind the last byte written.
std::byte* ConvertRecords(CsvScanState& state, const std::uint8_t* in, const std::uint8_t* end,
                          std::byte* out) {
  // Terminates because each call consumes at least one byte, even when that byte writes nothing.
  while (in != end && !state.end_of_data) {
    const auto left = static_cast<std::size_t>(end - in);
    const CsvRecordRead got = ReadCsvRecord(state, std::as_bytes(std::span(in, left)),
                                            std::span(out, CsvOutputBound(left)));
    in += got.read;
    out += got.written;
  }
  return out;
}

}  // namespace

CsvRecordRead ReadCsvRecord(CsvScanState& state, std::span<const std::byte> input,
                            std::span<std::byte> out) {
  assert(out.size() >= CsvOutputBound(input.size()));
  const std::uint8_t* const begin = Bytes(input);
  const std::uint8_t* const end = begin + input.size();
  std::byte* to = out.data();
  auto read = [&](const std::uint8_t* at) {
    return CsvRecordRead{static_cast<std::size_t>(at - begin),
                         static_cast<std::size_t>(to - out.data())};
  };
  for (const std::uint8_t* in = begin; in != end;) {
    const std::uint8_t byte = *in++;
    switch (byte) {
      // The mark counts as read, but an open record stays open: its CR LF is left to FinishCsv.
      case kCsvSub: state.end_of_data = true; return read(in);
      case kCsvQuote: state.in_quotes = !state.in_quotes; break;
      case kCsvComma:
        *to++ = std::byte{state.in_quotes ? kCsvComma : kCsvTab};
        state.record_open = true;
        break;
      case kCsvCr:
      case kCsvLf:
        // For "a" CR LF, the CR writes both end bytes and closes the record, so the LF finds none
        // open and is dropped, even in the next block. Quotes don't open a record: a line of one
        // quote writes nothing and its parity carries into the next line.
        if (state.record_open) {
          *to++ = std::byte{kCsvCr};
          *to++ = std::byte{kCsvLf};
          ++state.records;
          state.record_open = false;
          state.in_quotes = false;
          return read(in);
        }
        break;
      default:
        *to++ = std::byte{byte};
        state.record_open = true;
        break;
    }
  }
  return read(end);
}

std::size_t ConvertCsvBlockVia(CsvScanPath path, CsvScanState& state,
                               std::span<const std::byte> block, std::span<std::byte> out) {
  assert(out.size() >= CsvOutputBound(block.size()));
  if (state.end_of_data) return 0;
  const std::uint8_t* in = Bytes(block);
  const std::uint8_t* const end = in + block.size();
  std::byte* written = out.data();
  // The groups stop in front of the one that holds a SUB, if any; the
  // records take it from there.
  if (path == CsvScanPath::kFastest) {
    // With 150 bytes and no SUB, the groups take at most 128 and the records the last 22.
    const CsvGroupsEnd groups = ConvertCsvGroups(state, in, end, written);
    in = groups.in;
    written = groups.out;
  }
  written = ConvertRecords(state, in, end, written);
  return static_cast<std::size_t>(written - out.data());
}

std::size_t ConvertCsvBlock(CsvScanState& state, std::span<const std::byte> block,
                            std::span<std::byte> out) {
  return ConvertCsvBlockVia(CsvScanPath::kFastest, state, block, out);
}

// Finds where the state no longer depends on what was carried in. A record byte opens a record
// either way, so the next line end surely clears both flags; an earlier line end might not. For
// LF, "a", LF, "b" the result is 3; block.size() also means no such point was found.
std::size_t CsvSettledStart(std::span<const std::byte> block) {
  const std::uint8_t* const begin = Bytes(block);
  const std::uint8_t* const end = begin + block.size();
  bool record_byte_seen = false;
  for (const std::uint8_t* in = begin; in != end; ++in) {
    switch (*in) {
      case kCsvSub: return block.size();
      case kCsvQuote: break;
      case kCsvCr:
      case kCsvLf:
        if (record_byte_seen) return static_cast<std::size_t>(in + 1 - begin);
        break;
      default: record_byte_seen = true; break;
    }
  }
  return block.size();
}

std::size_t FinishCsv(CsvScanState& state, std::span<std::byte> out) {
  assert(out.size() >= CsvOutputBound(0));
  state.end_of_data = true;
  // A second call writes nothing, since the first closed the record.
  if (!state.record_open) return 0;
  out[0] = std::byte{kCsvCr};
  out[1] = std::byte{kCsvLf};
  ++state.records;
  state.record_open = false;
  state.in_quotes = false;
  return 2;
}

}  // namespace quarlen

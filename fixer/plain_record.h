#pragma once
// The common record of a download file, found in place in the input
// buffer: the split's fast path. A record is plain when it is the quoted
// symbol, a comma right after it, then seven plain number fields (see
// ScanPlainNumber) each ended by a comma, the last by CR LF, with no blank
// anywhere. Its items are those the general reader reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "fixer/plain_number.h"

namespace fixer {

// Valid while the bytes it was scanned from are.
struct PlainQuoteRecord {
  std::string_view symbol;
  std::array<PlainField, 7> numbers;  // columns 2 to 8
};

// The two scans of a record, which agree on every record the block scan
// takes. Each puts the plain record at the start of `bytes` into `record`
// and its size into `size`; false for any other record, or when `bytes`
// ends before the record and the lookahead of its last field (`record` is
// then left in any state). Field by field: any plain record. As a block: a
// plain record whose numbers with their CR lie within the 64 bytes after
// the symbol, when 8 more bytes follow those; it takes no other.
bool ScanPlainQuoteRecordByField(std::span<const std::uint8_t> bytes,
                                 PlainQuoteRecord& record, std::size_t& size);
bool ScanPlainQuoteRecordAsBlock(std::span<const std::uint8_t> bytes,
                                 PlainQuoteRecord& record, std::size_t& size);

// The plain record at the start of `bytes`: as a block when the bytes
// allow, else field by field.
inline bool ScanPlainQuoteRecord(std::span<const std::uint8_t> bytes, PlainQuoteRecord& record,
                                 std::size_t& size) {
  return ScanPlainQuoteRecordAsBlock(bytes, record, size) ||
         ScanPlainQuoteRecordByField(bytes, record, size);
}

// The size of the quoted symbol with its quotes and the comma after it, at
// the start of `bytes`, or 0 when no such symbol stands there. The symbol
// ends at the first NUL, byte 26 or quote, which must be a quote.
std::size_t PlainSymbolSize(std::span<const std::uint8_t> bytes);

// A record at the start of `bytes` laid out as a plain one: the quoted
// symbol and its comma, then seven fields, each ended by a comma and the
// last by CR LF. Field i is read by `read(rest, i)` from the bytes where it
// starts, which gives the field's size or nullopt when it is not taken.
// Gives the record's size and puts its symbol in `symbol`; nullopt for any
// other record or one that runs past `bytes`.
template <typename ReadField>
std::optional<std::size_t> ScanPlainLayout(std::span<const std::uint8_t> bytes,
                                           std::string_view& symbol, ReadField read) {
  const std::size_t symbol_size = PlainSymbolSize(bytes);
  if (symbol_size == 0) return std::nullopt;
  std::size_t pos = symbol_size;
  for (std::size_t i = 0; i < 7; ++i) {
    const std::optional<std::size_t> size = read(bytes.subspan(pos), i);
    if (!size) return std::nullopt;
    const std::size_t stop = pos + *size;
    const bool last = i == 6;
    if (last ? stop + 1 >= bytes.size() || bytes[stop] != '\r' || bytes[stop + 1] != '\n'
             : stop >= bytes.size() || bytes[stop] != ',') {
      return std::nullopt;
    }
    pos = stop + (last ? 2 : 1);
  }
  symbol = {reinterpret_cast<const char*>(bytes.data()) + 1, symbol_size - 3};
  return pos;
}

}  // namespace fixer

#pragma once
// The common record of a download file, found in place in the input
// buffer: the split's fast path. A record is plain when it is the quoted
// symbol, a comma right after it, then seven plain number fields (an
// optional "-", then digits with at most one point, at most 8 bytes of
// them) each ended by a comma, the last by CR LF, with no blank anywhere.
// Its items are those the general reader reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fixer/plain_number.h"

namespace fixer {

// Valid while the bytes it was scanned from are.
struct PlainQuoteRecord {
  std::string_view symbol;
  std::array<PlainField, 7> numbers;  // columns 2 to 8
};

// The plain record at the start of `bytes`, put into `record`, its size
// into `size`: a plain record whose numbers with their CR lie within the 64
// bytes after the symbol, when kPlainNumberLookahead - 1 more bytes follow
// those. False for any other record, or when `bytes` ends too soon
// (`record` is then left in any state): the general reader takes it.
bool ScanPlainQuoteRecord(std::span<const std::uint8_t> bytes, PlainQuoteRecord& record,
                          std::size_t& size);

}  // namespace fixer

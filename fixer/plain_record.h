#pragma once
// The common record of a download file, found in place in the input
// buffer: the fast path of ReadQuoteRecord (fixer/record_text.h), which
// takes any record this scan refuses by its item readers. A record is plain when it is the quoted
// symbol, a comma right after it, then seven plain number fields (an
// optional "-", then digits with at most one point, at most
// kMaxPlainFieldBody bytes of them) each ended by a comma, the last by CR
// LF, with no blank anywhere. Its items are those the general reader reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/end_of_data.h"

namespace fixer {

using common::kEndOfData;

// The longest plain field after its sign: room for the 8- and 9-digit
// dates and volumes and the long prices of downloads, which are rewritten.
inline constexpr std::size_t kMaxPlainFieldBody = 16;

// Bytes of a file as the text they hold.
inline std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A number field of a plain record, in place. Its value is ParseNumber's.
struct PlainField {
  std::string_view text;
  // The field is the text FormatNumber writes for its value in file form
  // (IsWrittenForm, worked out here for the seven fields at once), so a
  // writer may copy it; or, for a price below 1 with a zero first ("0.25",
  // 8 bytes at most), the field after that zero is (ZeroFirst).
  bool written_form = false;
};

// A field in written form with a zero first: the text starts after it. No
// other field in written form begins with a 0 but "0" itself.
inline bool ZeroFirst(const PlainField& field) {
  return field.text.size() > 1 && field.text[0] == '0';
}

// Valid while the bytes it was scanned from are.
struct PlainQuoteRecord {
  std::string_view symbol;
  std::array<PlainField, 7> numbers;  // columns 2 to 8
};

// The plain record at the start of `bytes`, put into `record`, its size
// into `size`: a plain record whose numbers with their CR lie within the 64
// bytes after the symbol, when one more byte follows those. False for any other record, or when
// `bytes` ends too soon
// (`record` is then left in any state): the general reader takes it.
bool ScanPlainQuoteRecord(std::span<const std::uint8_t> bytes, PlainQuoteRecord& record,
                          std::size_t& size);

}  // namespace fixer

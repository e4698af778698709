#pragma once
// The scan's fast path: 64-byte groups decided at once with the vector
// instructions of every x86-64 processor (SSE2). Entered through
// ConvertCsvBlock only, which takes the bytes that it leaves; tested against
// the record-by-record reference (ReadCsvRecord).

#include <cstdint>

#include "quarlen/csv_scanner.h"

namespace quarlen {

struct CsvGroupsEnd {
  const std::uint8_t* in;  // the first byte not converted
  std::byte* out;          // behind the last byte written
};

// Converts the whole groups of [in, end) to `out`, carrying `state`, and
// stops in front of the first group that holds a SUB or when fewer than 64
// bytes are left. It may store up to kCsvOutputSlack bytes beyond what it
// reports written. Where the processor has no such instructions it converts
// nothing.
CsvGroupsEnd ConvertCsvGroups(CsvScanState& state, const std::uint8_t* in, const std::uint8_t* end,
                              std::byte* out);

}  // namespace quarlen

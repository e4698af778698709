#pragma once
// A plain byte-at-a-time model of the record scanner, written the way the
// conversion is described: one call per record, each call starting with an
// empty record and the in-quotes flag off. The fast scanner is checked
// against it.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace quarlen_testing {

struct Converted {
  std::string output;       // the lines, each ended by CR LF
  std::uint64_t lines = 0;  // the final count
  bool operator==(const Converted&) const = default;
};

// Shows the output as a quoted string in test failures.
void PrintTo(const Converted& c, std::ostream* os);

Converted ReferenceConvert(std::string_view input);

// Quoted records of every length up to a few thousand bytes, some ended by
// LF and most by CR LF, `at_least` bytes in all or a record more: blocks
// and slices of the input then end inside records, quoted stretches and
// CR LF pairs.
std::string RecordsOfEveryLength(std::size_t at_least);

}  // namespace quarlen_testing

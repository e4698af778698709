#pragma once
// The fast path of WriteNumber (number_text) for the values of quote files
// that need no rounding: dates, volumes and prices in eighths or 32nds.

#include <cstdint>

namespace fixer {

// Values whose exact decimal form has at most 7 significant digits, at most
// 7 of them after the point, need no rounding at all: whole numbers below
// 10^7 and binary fractions down to 1/128. Writes the text of m x 2^e (m not
// zero) at `out`, which has kMagnitudeRoom bytes of room, and returns its
// end; nullptr, nothing written, when the value needs the rounding steps
// (WriteRoundedMagnitude), whose text it is otherwise.
char* WriteExactShort(char* out, std::uint32_t m, int e);

}  // namespace fixer

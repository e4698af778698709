#pragma once
// The fast path of ParseNumber (number_text) for plain decimals: the
// prices and dates of symbol files that the bond fix reads, and the long
// prices of downloads. The number syntax stays the general routine and the
// reference.

#include <optional>
#include <string_view>

namespace fixer {

// The value ParseNumber reads from `field` when the whole field is a plain
// decimal: an optional "-", then 1 to 15 digits with at most one point
// among or around them. nullopt for any other field, which the general
// routine reads.
std::optional<float> ParsePlainDecimal(std::string_view field);

}  // namespace fixer

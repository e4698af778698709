#pragma once
// The fast path of ParseNumber for the common field of a quote file: an
// optional "-", digits and at most one point, nothing else. ParseNumber
// tries it first and takes its general syntax for anything it refuses.

#include <optional>
#include <string_view>

namespace fixer {

// The value ParseNumber gives `field` (in a file or an entry alike) when
// the field is a plain decimal of at most 18 digits whose digits make at
// most 2^53; nothing for any other field.
std::optional<float> ParsePlainDecimal(std::string_view field);

}  // namespace fixer

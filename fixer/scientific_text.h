#pragma once
// Reading "DIGITS e EXPONENT" (the text the number syntax rebuilds for a
// decimal that one IEEE operation cannot convert) as the nearest double.

#include <string_view>

namespace fixer {

// The double nearest to the decimal `text` (digits, 'e', a signed exponent,
// at most 47 bytes), correctly rounded, ties to even. The caller keeps the
// magnitude inside the double range. Uses std::from_chars where the C++
// library reads doubles with it, else ReadScientificInCLocale.
double ReadScientific(std::string_view text);

// The same by strtod_l in the "C" locale: the fallback for a C++ library
// without from_chars for double (libc++ 16). Never the global locale, whose
// decimal point may be a comma; the texts read here have no point at all,
// but the locale's digit grouping must not take part either.
double ReadScientificInCLocale(std::string_view text);

}  // namespace fixer

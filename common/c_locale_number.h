#pragma once
// Reading a decimal number as the "C" locale reads it, never through the
// process's global locale (whose decimal point may be a comma). Each
// platform's layer implements it with its own locale object
// (host/posix_c_locale_number.cc, host/windows_c_locale_number.cc; a new
// host adds host/NAME_c_locale_number.cc).

namespace common {

// strtod of the NUL-terminated `text` in the "C" locale.
double StrtodInCLocale(const char* text);

}  // namespace common

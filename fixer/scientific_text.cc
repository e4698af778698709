/*
 * Turns scientific-notation text into a double, with std::from_chars where the library supports
 * it, otherwise through a bounded, NUL-terminated copy.
 */
#include "fixer/scientific_text.h"

#include <charconv>
#include <cstring>

#include "common/c_locale_number.h"

namespace fixer {

double ReadScientificInCLocale(std::string_view text) {
  char buffer[48];
  // One byte is kept for the terminator, so a 60-byte text is cut to 47.
  const std::size_t length = text.size() < sizeof buffer ? text.size() : sizeof buffer - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return common::StrtodInCLocale(buffer);
}

double ReadScientific(std::string_view text) {
#if defined(__cpp_lib_to_chars)
  // Stays 0 when from_chars fails, which leaves its result untouched.
  double result = 0;
  std::from_chars(text.data(), text.data() + text.size(), result, std::chars_format::scientific);
  return result;
#else
  return ReadScientificInCLocale(text);
#endif
}

}  // namespace fixer

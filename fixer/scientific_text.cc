#include "fixer/scientific_text.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
#include <xlocale.h>
#else
#include <locale.h>
#endif

namespace fixer {

double ReadScientificInCLocale(std::string_view text) {
  // A constant made once: the "C" locale never changes.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  char buffer[48];
  const std::size_t length = text.size() < sizeof buffer ? text.size() : sizeof buffer - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return strtod_l(buffer, nullptr, c_locale);
}

double ReadScientific(std::string_view text) {
#if defined(__cpp_lib_to_chars)
  double result = 0;
  std::from_chars(text.data(), text.data() + text.size(), result, std::chars_format::scientific);
  return result;
#else
  return ReadScientificInCLocale(text);
#endif
}

}  // namespace fixer

#include <clocale>
#include <cstdlib>

#include "common/c_locale_number.h"

namespace common {

double StrtodInCLocale(const char* text) {
  // A constant made once: the "C" locale never changes.
  static const _locale_t c_locale = _create_locale(LC_ALL, "C");
  return _strtod_l(text, nullptr, c_locale);
}

}  // namespace common

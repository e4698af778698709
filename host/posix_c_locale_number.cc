#include <clocale>
#include <cstdlib>
#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
#include <xlocale.h>
#else
#include <locale.h>
#endif

#include "common/c_locale_number.h"

namespace common {

double StrtodInCLocale(const char* text) {
  // A constant made once: the "C" locale never changes.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(text, nullptr, c_locale);
}

}  // namespace common

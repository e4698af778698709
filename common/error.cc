#include "common/error.h"

#include <cstring>

namespace common {

void Raise(ErrorCode code, SourcePlace where) {
  // Keep only the base name: the build folder must not change the place.
  const char* file = where.file_name();
  if (const char* slash = std::strrchr(file, '/')) file = slash + 1;
  throw FatalError(code, RaisePlace{file, where.line()});
}

}  // namespace common

/*
 * Throws failures as FatalError and trims a source place's path to its bare file name.
 */
#include "fixer/error.h"

namespace fixer {

std::string_view SourcePlace::base_name() const {
  // A string_view must not be built from null, so a null file gives an empty name.
  const std::string_view path(file_ != nullptr ? file_ : "");
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

void Raise(ErrorCode code, SourcePlace where) { throw FatalError(code, where); }

void RaiseWithValue(ErrorCode code, float value, SourcePlace where) {
  throw FatalError(code, where, value);
}

}  // namespace fixer

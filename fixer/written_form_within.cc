#include "fixer/written_form_within.h"

#include "fixer/number_text.h"

namespace fixer {

// The part is the same decimal value as the field, so ParseNumber reads
// the same single from both, and a part in written form is FormatNumber's
// text of that single.
std::string_view WrittenFormWithin(std::string_view field) {
  std::size_t from = 0;
  while (from + 1 < field.size() && field[from] == '0') ++from;
  std::string_view part = field.substr(from);
  if (part.find('.') != std::string_view::npos) {
    while (part.ends_with('0')) part.remove_suffix(1);
    if (part.ends_with('.')) part.remove_suffix(1);
  }
  return !part.empty() && IsWrittenForm(part) ? part : std::string_view();
}

}  // namespace fixer

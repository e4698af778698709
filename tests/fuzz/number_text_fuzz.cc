// Fuzz target: the number syntax, on any field, in file and entry form.
//
// Properties: the number never claims more bytes than the field has; an
// accepted value is finite and never a negative zero; its text reads back
// without error as the single-precision value nearest to the text's decimal
// value (through double precision), within a unit of the 7th digit of the
// value written. (That value need not format to the same text again: where
// single precision is coarser than 7 digits, as just below 1E+28, the
// nearest value to the text formats as its lower neighbour.)
// A text written for a field without the number syntax (FieldFileText) is
// the one FormatNumber writes for the field's value.
// The first four bytes are also taken as a single-precision bit pattern and
// put through the same round trip.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fixer/field_file_text.h"
#include "fixer/number_text.h"

namespace {

void CheckRoundTrip(float value) {
  for (auto form : {fixer::NumberForm::kFile, fixer::NumberForm::kScreen}) {
    const std::string text = fixer::FormatNumber(value, form);
    const fixer::NumberParse back = fixer::ParseNumber(text, fixer::FieldKind::kEntry);
    if (back.error) std::abort();
    if (form == fixer::NumberForm::kFile && back.end != text.size()) std::abort();
    double exact = 0;
    const std::size_t start = text.find_first_not_of(' ');
    std::from_chars(text.data() + start, text.data() + text.size(), exact);
    if (back.value != static_cast<float>(exact)) std::abort();
    // Within a unit of the 7th digit: never a far neighbour.
    const double scale = std::fabs(static_cast<double>(value));
    if (std::fabs(static_cast<double>(back.value) - static_cast<double>(value)) >
        scale * 1e-6 + 1e-45) {
      std::abort();
    }
  }
}

void CheckField(std::string_view field, fixer::FieldKind kind) {
  const fixer::NumberParse parsed = fixer::ParseNumber(field, kind);
  if (parsed.end > field.size()) std::abort();
  if (parsed.error) return;
  if (!std::isfinite(parsed.value)) std::abort();
  if (parsed.value == 0.0f && std::signbit(parsed.value)) std::abort();
  CheckRoundTrip(parsed.value);
}

// A field the writers copy as it stands must be FormatNumber's text for
// its value.
void CheckWrittenForm(std::string_view field) {
  if (!fixer::IsWrittenForm(field)) return;
  const fixer::NumberParse parsed = fixer::ParseNumber(field);
  if (fixer::FormatNumber(parsed.value, fixer::NumberForm::kFile) != field) std::abort();
}

// A text the split writes for a field without reading it must be
// FormatNumber's text for the value the number syntax reads.
void CheckFieldFileText(std::string_view field) {
  char room[fixer::kFieldTextRoom];
  const std::string_view text = fixer::FieldFileText(field, room);
  if (text.empty()) return;
  const fixer::NumberParse parsed = fixer::ParseNumberInGeneral(field);
  if (parsed.error || fixer::FormatNumber(parsed.value, fixer::NumberForm::kFile) != text) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view field(reinterpret_cast<const char*>(data), size);
  CheckWrittenForm(field);
  CheckFieldFileText(field);
  CheckField(field, fixer::FieldKind::kFile);
  CheckField(field, fixer::FieldKind::kEntry);
  if (size >= 4) {
    float value;
    std::memcpy(&value, data, sizeof value);
    if (std::isfinite(value)) CheckRoundTrip(value == 0.0f ? 0.0f : value);
  }
  return 0;
}

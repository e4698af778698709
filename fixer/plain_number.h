#pragma once
// A plain number field of a quote file, as the record scan finds it in
// place (fixer/plain_record.h). Its value is ParseNumber's.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fixer/number_text.h"

namespace fixer {

// The bytes a writer may copy from a plain field's start, whatever its size
// (the longest field is 9 bytes), and the bytes the record scan needs
// buffered after its last block byte.
inline constexpr std::size_t kPlainNumberLookahead = 9;

// A plain field in place: where it lies and whether it may be copied. Its
// value is read from its bytes when asked for (PlainValue).
struct PlainField {
  // The field's first byte; kPlainNumberLookahead bytes may be read there.
  const char* text = nullptr;
  std::uint32_t size = 0;  // bytes, the sign and the point included
  // The field is the text FormatNumber writes for its value in file form,
  // so a writer may copy it: at most 7 digits, the first not 0 (but "0"
  // itself; so no value below .1, where near .001 a single's 7 digits
  // differ from the field's), no trailing zero after the point nor a point
  // without digits after it, and not a negative zero. Checked against
  // FormatNumber for every plain field of up to 8 bytes.
  bool written_form = false;
};

// Whether a field has a sign.
inline bool PlainNegative(const PlainField& field) { return field.text[0] == '-'; }

// The value of a scanned field: ParseNumber's for the field's bytes.
inline float PlainValue(const PlainField& field) {
  return ParseNumber(std::string_view(field.text, field.size), FieldKind::kFile).value;
}

}  // namespace fixer

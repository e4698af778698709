#pragma once
// The fast path of rewriting a plain number field (ParseNumber, then
// WriteNumber in file form, the general routine and the reference): for the
// fields that only have zeros too many, such as the prices below 1 of
// downloads ("0.25"), whose text in file form is a part of the field.

#include <string_view>

namespace fixer {

// The text FormatNumber writes in file form for the value of `field`,
// where it lies within the field: the field without its leading zeros
// before the point, its trailing zeros after the point and a point left
// last, when that is in written form (IsWrittenForm). Empty when not (a
// sign, a value below .1 or of more than 7 digits, or no plain decimal):
// the field is then read and written by the general routine.
std::string_view WrittenFormWithin(std::string_view field);

}  // namespace fixer

#pragma once
// The fast path of rewriting a plain number field (ParseNumber, then
// WriteNumber in file form, the general routine and the reference): for
// the fields of downloads that are not in written form. Prices below 1
// ("0.25", "0.0125") have zeros too many, and their text in file form is a
// part of the field; whole numbers of 8 digits and more (dates such as
// 19930104, volumes) are rounded to 7 digits by integer arithmetic from
// the field's digits.

#include <cstddef>
#include <string_view>

namespace fixer {

// The room of a text FieldFileText writes: the longest, -1.234568E+07,
// and a byte past it that its digit word may be stored into.
inline constexpr std::size_t kFieldTextRoom = 14;

// The text FormatNumber writes in file form for the value ParseNumber reads
// from `field`, when it is found without the number syntax:
// - a part of the field: the field without its leading zeros before the
//   point, its trailing zeros after the point and a point left last, when
//   that has at most 7 digits, the first not 0, or below .1 one or two
//   zeros first after the point (".05", ".0125", ".005"); a zero value is
//   a "0" of the field;
// - written at `room` (kFieldTextRoom bytes): a whole number of 8 to 15
//   digits after its leading zeros, with an optional "-" and trailing
//   zeros after a point ("19930104" gives 1.99301E+07).
// Empty when neither (a value below .001, more than 7 digits with a
// fraction, a sign before zeros or no plain decimal): the field is then
// read and written by the general routine.
std::string_view FieldFileText(std::string_view field, char* room);

}  // namespace fixer

#pragma once
// The text form of numbers: the number syntax that reads a field into a
// single-precision value, and FormatNumber, which writes one. Pure functions
// over bytes; no locale, no iostreams, no printf.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"

namespace fixer {

// Where a field comes from. In a keyboard entry the whole entry is one field
// and blanks are ignored inside a decimal number as tabs are.
enum class FieldKind { kFile, kEntry };

struct NumberParse {
  float value = 0.0f;
  // Bytes taken by the number and its type mark; what follows is not part of
  // the number (a file field ignores it, an entry must hold only blanks).
  std::size_t end = 0;
  // Set when the number must not be taken: kOverflow or kTypeMismatch.
  std::optional<common::ErrorCode> error;
};

NumberParse ParseNumber(std::string_view field, FieldKind kind = FieldKind::kFile);

// File form: "-" for a negative value, then the digits. Screen form: the
// sign slot ("-" or a blank), the digits and one blank after them.
enum class NumberForm { kFile, kScreen };

std::string FormatNumber(float value, NumberForm form);
// Appends FormatNumber(value, form) to `out`: the hot path of the writers.
void AppendNumber(std::string& out, float value, NumberForm form);

}  // namespace fixer

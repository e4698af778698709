#pragma once
// The text form of numbers: the number syntax that reads a field into a
// single-precision value, and FormatNumber, which writes one. Pure functions
// over bytes; no locale, no iostreams, no printf.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fixer/error.h"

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
  std::optional<ErrorCode> error;
};

// Reads the number at the start of `field` (leading blanks, tabs and LFs
// passed over). The decimal form: sign, digits with one point, an "E" or "D"
// exponent; tabs and LFs inside it are ignored (in an entry blanks too), at
// most 18 significant digits count, and the value is the nearest double
// rounded to the nearest single. "&H"/"&O"/"&" forms: up to FFFF a signed
// 16-bit value, else a signed 32-bit one; more than 32 bits is kOverflow.
// A type mark "!", "#", "%" or "&" may follow; "%" and "&" need a whole
// number in range, else kTypeMismatch. No digit at all gives 0 and no error.
// `end` also covers ignored characters right after the number, so an entry
// is one number exactly when only blanks follow `end`.
NumberParse ParseNumber(std::string_view field, FieldKind kind = FieldKind::kFile);
// ParseNumber by the number syntax alone, without its fast path for plain
// decimals (ParsePlainDecimal): the reference that path is checked against.
NumberParse ParseNumberInGeneral(std::string_view field, FieldKind kind = FieldKind::kFile);

// File form: "-" for a negative value, then the digits. Screen form: the
// sign slot ("-" or a blank), the digits and one blank after them.
enum class NumberForm { kFile, kScreen };

// At most 7 significant digits: the exact value rounded half up to 16
// digits, that rounded half up to 7; plain up to 9999999 and down to
// .0000001, else d.ddddddE+XX. Zero, and negative zero, give "0". A value
// outside the system's range (infinity, NaN) is written INF or NAN.
std::string FormatNumber(float value, NumberForm form);
// Appends FormatNumber(value, form) to `out`.
void AppendNumber(std::string& out, float value, NumberForm form);

// True when `field` is the text FormatNumber writes in file form for the
// value ParseNumber reads from it, so that a writer may copy the field: a
// plain decimal (an optional "-", digits with at most one point) of at most
// 7 digits, the first not 0 (but "0" itself), no trailing zero after the
// point nor a point with no digit after it, and not "-0". So fields below
// .1 are refused, even those in written form: near .001 a single's 7
// digits differ from a 7-digit field's (".000987" reads back as
// 9.869999E-04).
bool IsWrittenForm(std::string_view field);

// The room WriteNumber needs at `out`: the longest text is 14 bytes, the
// sign slot, 1.234568E+07 and a blank.
inline constexpr std::size_t kNumberTextRoom = 14;
// Writes FormatNumber(value, form) at `out`, which has kNumberTextRoom
// bytes of room, and returns the end of the text: the hot path of the
// writers, with no string in between.
char* WriteNumber(char* out, float value, NumberForm form);

// The room of a magnitude's text: the longest, 1.234568E+07, and 8 bytes
// past it that the digit word may be stored into.
inline constexpr std::size_t kMagnitudeRoom = 12 + 8;
// The text of the magnitude m x 2^e (m not zero) at `out`, which has
// kMagnitudeRoom bytes of room, by the rounding steps alone: the general
// routine of WriteNumber, the reference its fast path (WriteExactShort) is
// checked against. Returns the end of the text.
char* WriteRoundedMagnitude(char* out, std::uint32_t m, int e);

}  // namespace fixer

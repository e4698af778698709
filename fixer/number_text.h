#pragma once
// The text form of numbers: the number syntax that reads a field into a
// single-precision value, and FormatNumber, which writes one. Pure functions
// over bytes; no locale, no iostreams, no printf.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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

// The room WriteNumber needs at `out`: the longest text is 14 bytes (the
// sign slot, 1.234568E+07 and a blank), and the digit copies may scribble
// up to 8 bytes past the end of the text (never past this room).
inline constexpr std::size_t kNumberTextRoom = 24;
// Writes FormatNumber(value, form) at `out`, which has kNumberTextRoom
// bytes of room, and returns the end of the text: the hot path of the
// writers, with no string in between.
char* WriteNumber(char* out, float value, NumberForm form);

// A memo of the texts WriteNumber gives in one form, keyed by the value's
// bits: a download repeats dates across symbols and prices within one, so
// most values come back while their text is still held. Direct-mapped: a
// value takes the slot its bits hash to, and a miss costs one WriteNumber
// and a copy. The texts are WriteNumber's exactly.
class NumberTexts {
 public:
  explicit NumberTexts(NumberForm form)
      : form_(form), slots_(std::make_unique<Slot[]>(kSlots)) {}

  // WriteNumber(out, value, form), with the same room at `out`.
  char* Write(char* out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    Slot& slot = slots_[(bits * 0x9E3779B1u) >> (32 - kIndexBits)];
    if (slot.size == 0 || slot.bits != bits) {
      const char* end = WriteNumber(slot.text, value, form_);
      slot.size = static_cast<std::uint32_t>(end - slot.text);
      slot.bits = bits;
    }
    // A fixed copy of 16 bytes (the longest text is 14); only `size` of
    // them count.
    std::memcpy(out, slot.text, 16);
    return out + slot.size;
  }

 private:
  static constexpr int kIndexBits = 12;
  static constexpr std::size_t kSlots = std::size_t{1} << kIndexBits;
  struct Slot {
    char text[kNumberTextRoom];  // the text, with WriteNumber's room
    std::uint32_t bits = 0;
    std::uint32_t size = 0;  // 0 while empty: no text is empty
  };
  NumberForm form_;
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace fixer

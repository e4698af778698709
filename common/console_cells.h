#pragma once
// Screen cells as a console that holds UTF-16 characters and the PC's colour
// byte holds them (the Windows console's CHAR_INFO): the glyph of the code
// page 437 character, and the attribute foreground | background << 4, which
// is the palette's own numbering, so no colour table is needed. Pure, built
// and tested on every platform.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/screen.h"

namespace common {

struct ConsoleCell {
  char16_t glyph = u' ';
  std::uint16_t attribute = 0x07;
  bool operator==(const ConsoleCell&) const = default;
};

// The glyph of `code` as one UTF-16 unit (every glyph of the code page lies
// in the Basic Multilingual Plane).
char16_t Cp437ToUtf16(std::uint8_t code);

ConsoleCell ConsoleCellOf(const Cell& cell);

// The colour byte of a foreground and a background palette number.
std::uint16_t ConsoleAttribute(int fg, int bg);

// Code page 437 text as UTF-16, one unit per byte; CR and LF stay control
// characters (the console acts on them), every other byte shows its glyph.
std::u16string Cp437TextToUtf16(std::string_view bytes);

}  // namespace common

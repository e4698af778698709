#pragma once
// Code page 437 and Unicode: every one of the 256 codes has a glyph
// (0 to 31 and 127 included: the smileys, arrows and the house), so any byte
// shows as a character and none acts on the terminal.

#include <cstdint>
#include <optional>
#include <string_view>

namespace common {

// The glyph of `code`, and its UTF-8 bytes.
char32_t Cp437Glyph(std::uint8_t code);
std::string_view Cp437ToUtf8(std::uint8_t code);
// The code whose glyph is `code_point`, when code page 437 has it (a few
// look-alikes too, such as Greek beta for 225). Code points 32 to 126 map to
// themselves; the control code points 0 to 31 and 127 have no code, and
// neither has code 0 (its glyph is the space, which is 32).
std::optional<std::uint8_t> Cp437FromUnicode(char32_t code_point);

}  // namespace common

/*
 * Decodes the UTF-8 glyph table of common/cp437.h into single UTF-16 units, so cells and text
 * share one source of glyphs.
 */
#include "common/console_cells.h"

#include "common/cp437.h"

namespace common {

char16_t Cp437ToUtf16(std::uint8_t code) {
  const std::string_view utf8 = Cp437ToUtf8(code);
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(utf8[i]); };
  if (utf8.size() == 1) return byte(0);
  // Two-byte form: code 0x82 arrives as C3 A9, giving 3 << 6 | 0x29 = 0xE9.
  if (utf8.size() == 2) return static_cast<char16_t>((byte(0) & 0x1F) << 6 | (byte(1) & 0x3F));
  return static_cast<char16_t>((byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F));
}

std::uint16_t ConsoleAttribute(int fg, int bg) {
  // Masking keeps a number above 15 out of the other colour's half; 7 on 1 gives 0x17.
  return static_cast<std::uint16_t>((fg & 0x0F) | (bg & 0x0F) << 4);
}

ConsoleCell ConsoleCellOf(const Cell& cell) {
  return ConsoleCell{Cp437ToUtf16(cell.ch), ConsoleAttribute(cell.fg, cell.bg)};
}

std::u16string Cp437TextToUtf16(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    text.push_back(code == '\r' || code == '\n' ? char16_t{code} : Cp437ToUtf16(code));
  }
  return text;
}

}  // namespace common

#include "common/host_name.h"

#include <cstdint>

#include "common/cp437.h"

namespace common {
namespace {

// The character of a name's byte; bytes below 32 are kept as they are.
char32_t NameCharacter(std::uint8_t code) { return code < 128 ? code : Cp437Glyph(code); }

// The byte whose character is `c`, the exact inverse of NameCharacter for
// bytes 32 to 255: the look-alikes that the keyboard takes (a Greek beta
// for 0xE1) would let two host names stand for one name.
std::optional<std::uint8_t> NameCode(char32_t c) {
  if (c < 128) {
    if (c < 32) return std::nullopt;
    return static_cast<std::uint8_t>(c);
  }
  const std::optional<std::uint8_t> code = Cp437FromUnicode(c);
  if (!code || *code < 128 || Cp437Glyph(*code) != c) return std::nullopt;
  return code;
}

// The length of the UTF-8 sequence that `lead` starts; 0 for a byte that
// starts none. The glyphs lie below U+10000, so three bytes at most.
std::size_t SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  return 0;
}

}  // namespace

bool HoldsControlByte(std::string_view name) {
  for (const char c : name) {
    if (static_cast<std::uint8_t>(c) < 32) return true;
  }
  return false;
}

std::string Utf8HostName(std::string_view name) {
  std::string host;
  host.reserve(name.size());
  for (const char c : name) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code < 128) {
      host.push_back(c);
    } else {
      host.append(Cp437ToUtf8(code));
    }
  }
  return host;
}

std::optional<std::string> NameOfUtf8(std::string_view host_name) {
  std::string name;
  name.reserve(host_name.size());
  std::size_t i = 0;
  while (i < host_name.size()) {
    const std::size_t length = SequenceLength(static_cast<std::uint8_t>(host_name[i]));
    if (length == 0 || i + length > host_name.size()) return std::nullopt;
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(host_name[i + k]); };
    char32_t c = length == 1 ? byte(0) : length == 2 ? byte(0) & 0x1F : byte(0) & 0x0F;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(k) & 0xC0) != 0x80) return std::nullopt;
      c = c << 6 | (byte(k) & 0x3F);
    }
    // Only the glyph's own bytes are its name: an overlong form is none.
    const std::optional<std::uint8_t> code = NameCode(c);
    const std::string_view sequence = host_name.substr(i, length);
    if (!code || (*code < 128 ? length != 1 : Cp437ToUtf8(*code) != sequence)) return std::nullopt;
    name.push_back(static_cast<char>(*code));
    i += length;
  }
  return name;
}

std::u16string Utf16HostName(std::string_view name) {
  std::u16string host;
  host.reserve(name.size());
  // Every glyph lies below U+10000: one UTF-16 unit each.
  for (const char c : name)
    host.push_back(static_cast<char16_t>(NameCharacter(static_cast<std::uint8_t>(c))));
  return host;
}

std::optional<std::string> NameOfUtf16(std::u16string_view host_name) {
  std::string name;
  name.reserve(host_name.size());
  for (const char16_t c : host_name) {
    const std::optional<std::uint8_t> code = NameCode(c);
    if (!code) return std::nullopt;
    name.push_back(static_cast<char>(*code));
  }
  return name;
}

}  // namespace common

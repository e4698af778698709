#pragma once
// File names between the programs and the host. The programs name files in
// code page 437 bytes; each host's file system spells a name in its own
// characters, and both twins map through these functions, so that one name
// means one file on every host:
// - bytes 32 to 126 are those ASCII characters;
// - byte 127 is the character 127, as the host's own code page 437
//   conversion has it (not the house glyph the screen draws for it);
// - bytes 128 to 255 are their glyphs (0x82 is e acute, 0xDB the full block);
// - bytes 0 to 31 are no characters of a name: a file system refuses a name
//   holding one (kBadName) before the system sees it.
// The way back is the exact inverse: a host name with a character outside
// these (a house glyph, a euro sign, bytes that are no UTF-8) is no name
// the programs can give, so it never matches one.
//
// A new host's file system maps its names here; a host whose names are
// neither UTF-8 nor UTF-16 adds its pair of functions to this file.

#include <optional>
#include <string>
#include <string_view>

namespace common {

// Whether `name` holds a byte below 32, which no host name may hold.
bool HoldsControlByte(std::string_view name);

// `name` in UTF-8 (POSIX hosts). A byte below 32 stays itself.
std::string Utf8HostName(std::string_view name);
// The code page 437 name of a UTF-8 host name; nullopt when it is none.
std::optional<std::string> NameOfUtf8(std::string_view host_name);

// `name` in UTF-16 (Windows). A byte below 32 stays that code point, which
// the system itself refuses.
std::u16string Utf16HostName(std::string_view name);
// The code page 437 name of a UTF-16 host name; nullopt when it is none.
std::optional<std::string> NameOfUtf16(std::u16string_view host_name);

}  // namespace common

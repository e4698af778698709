#include "common/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace common {
namespace {

// The glyph of every code, as the PC's character generator draws it. Code 0
// draws nothing, so it shows as a space; 255 is the no-break space.
// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00
    U' ', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660',
    U'\u2022', U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A',
    U'\u266B', U'\u263C',
    // 0x10
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC',
    U'\u21A8', U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194',
    U'\u25B2', U'\u25BC',
    // 0x20 to 0x7E are ASCII
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+',
    U',', U'-', U'.', U'/', U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7',
    U'8', U'9', U':', U';', U'<', U'=', U'>', U'?', U'@', U'A', U'B', U'C',
    U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[',
    U'\\', U']', U'^', U'_', U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g',
    U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o', U'p', U'q', U'r', U's',
    U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',
    // 0x80
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5',
    U'\u00E7', U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC',
    U'\u00C4', U'\u00C5',
    // 0x90
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB',
    U'\u00F9', U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5',
    U'\u20A7', U'\u0192',
    // 0xA0
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA',
    U'\u00BA', U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1',
    U'\u00AB', U'\u00BB',
    // 0xB0
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562',
    U'\u2556', U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C',
    U'\u255B', U'\u2510',
    // 0xC0
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E',
    U'\u255F', U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550',
    U'\u256C', U'\u2567',
    // 0xD0
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553',
    U'\u256B', U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C',
    U'\u2590', U'\u2580',
    // 0xE0
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5',
    U'\u03C4', U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6',
    U'\u03B5', U'\u2229',
    // 0xF0
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7',
    U'\u2248', U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2',
    U'\u25A0', U'\u00A0',
};
// clang-format on

// Characters that people type for a glyph whose usual code point differs:
// the PC's 225 doubles as the Greek beta, 230 as mu, 234 as the ohm sign,
// 228 as the n-ary sum, 237 as the empty set and 238 as "element of".
constexpr std::pair<char32_t, std::uint8_t> kAliases[] = {
    {U'\u03B2', 0xE1}, {U'\u03BC', 0xE6}, {U'\u2126', 0xEA},
    {U'\u2211', 0xE4}, {U'\u2205', 0xED}, {U'\u2208', 0xEE},
};

struct Utf8Glyph {
  char bytes[4] = {};
  std::uint8_t size = 0;
};

constexpr Utf8Glyph EncodeUtf8(char32_t cp) {
  Utf8Glyph g;
  auto put = [&g](unsigned value) { g.bytes[g.size++] = static_cast<char>(value & 0xFF); };
  const unsigned u = static_cast<unsigned>(cp);
  if (u < 0x80) {
    put(u);
  } else if (u < 0x800) {
    put(0xC0 | (u >> 6));
    put(0x80 | (u & 0x3F));
  } else {
    // Every glyph lies in the Basic Multilingual Plane.
    put(0xE0 | (u >> 12));
    put(0x80 | ((u >> 6) & 0x3F));
    put(0x80 | (u & 0x3F));
  }
  return g;
}

constexpr std::array<Utf8Glyph, 256> kUtf8 = [] {
  std::array<Utf8Glyph, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = EncodeUtf8(kGlyphs[i]);
  return table;
}();

// Code points above 127 that have a code, sorted for a binary search.
constexpr std::size_t kHighGlyphs = 31 + 1 + 128 + sizeof(kAliases) / sizeof(kAliases[0]);
using ReverseEntry = std::pair<char32_t, std::uint8_t>;

constexpr std::array<ReverseEntry, kHighGlyphs> kReverse = [] {
  std::array<ReverseEntry, kHighGlyphs> table{};
  std::size_t n = 0;
  for (std::size_t i = 1; i < 256; ++i) {
    if (kGlyphs[i] >= 0x80) table[n++] = {kGlyphs[i], static_cast<std::uint8_t>(i)};
  }
  for (const auto& alias : kAliases) table[n++] = alias;
  std::sort(table.begin(), table.end());
  // A miscount or a code point given twice stops the build here.
  if (n != table.size()) throw "glyph count";
  for (std::size_t i = 1; i < n; ++i) {
    if (table[i - 1].first == table[i].first) throw "glyph twice";
  }
  return table;
}();

}  // namespace

char32_t Cp437Glyph(std::uint8_t code) { return kGlyphs[code]; }

std::string_view Cp437ToUtf8(std::uint8_t code) {
  const Utf8Glyph& g = kUtf8[code];
  return std::string_view(g.bytes, g.size);
}

std::optional<std::uint8_t> Cp437FromUnicode(char32_t code_point) {
  // Code points 0 to 31 and 127 are control characters, not glyphs: a key
  // decoder handles those bytes itself.
  if (code_point < 0x80) {
    if (code_point >= 0x20 && code_point < 0x7F) {
      return static_cast<std::uint8_t>(code_point);
    }
    return std::nullopt;
  }
  const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), code_point,
                                   [](const ReverseEntry& e, char32_t cp) { return e.first < cp; });
  if (it == kReverse.end() || it->first != code_point) return std::nullopt;
  return it->second;
}

}  // namespace common

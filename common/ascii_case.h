#pragma once
// The case of the ASCII letters, the only letters whose case file names,
// symbols and number syntax ever fold. Every other byte stays as it is:
// bytes above 127 are code page 437 text.

#include <cstdint>

namespace common {

constexpr std::uint8_t AsciiUpper(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

constexpr std::uint8_t AsciiLower(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

}  // namespace common

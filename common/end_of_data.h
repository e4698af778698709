#pragma once
// The byte 26 (Ctrl-Z) that ends the data of a text file read: it and every
// byte after it are not part of the data. Quote files, symbol files and
// batch files alike are read so, as the editors and copy commands their
// users keep them with leave a final one.

#include <cstdint>

namespace common {

inline constexpr std::uint8_t kEndOfData = 26;

}  // namespace common

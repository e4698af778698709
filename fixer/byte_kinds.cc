/*
 * Sorts bytes into bit masks and finds where a quoted symbol's scan stops, one byte at a time and
 * without reading at or past the given size.
 */
#include "fixer/byte_kinds.h"

#include "fixer/plain_record.h"

namespace fixer {

ByteKinds KindsOfEachByte(const std::uint8_t* block, std::size_t size) {
  ByteKinds kinds;
  for (std::size_t i = 0; i < size; ++i) {
    // The shift needs i below 64. For the bytes 7,.5 digit becomes 9, comma 2 and point 4.
    const std::uint64_t bit = std::uint64_t{1} << i;
    const std::uint8_t c = block[i];
    if (c >= '0' && c <= '9') kinds.digit |= bit;
    if (c == '0') kinds.zero |= bit;
    if (c == '.') kinds.point |= bit;
    if (c == '-') kinds.minus |= bit;
    if (c == ',') kinds.comma |= bit;
  }
  kinds.number = kinds.digit | kinds.point | kinds.minus | kinds.comma;
  return kinds;
}

std::size_t QuoteStopOfEachByte(const std::uint8_t* text, std::size_t size) {
  std::size_t at = 0;
  while (at < size && text[at] != '"' && text[at] != 0 && text[at] != kEndOfData) ++at;
  return at;
}

}  // namespace fixer

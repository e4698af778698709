#pragma once
// The bytes of a download record by kind, one bit of a 64-bit mask for
// each byte: what the plain-record scan (plain_record) checks its rules on,
// for a block at once. KindsOf is the entry; KindsOfEachByte, byte by byte,
// is the reference, and the fast path with SSE2 (byte_kinds_sse2.h) is
// checked against it.

#include <cstddef>
#include <cstdint>

namespace fixer {

// The bytes of a block by kind, bit i for byte i.
struct ByteKinds {
  std::uint64_t digit = 0;
  std::uint64_t zero = 0;
  std::uint64_t point = 0;
  std::uint64_t minus = 0;
  std::uint64_t comma = 0;
  std::uint64_t number = 0;  // any of the above: a byte a field or its comma may hold
};

// The kinds of the first `size` (at most 64) bytes of `block`.
ByteKinds KindsOfEachByte(const std::uint8_t* block, std::size_t size);

// The place of the first byte among the `size` bytes at `text` that ends a
// quoted symbol's scan (a double quote, NUL or 26); `size` when none does.
std::size_t QuoteStopOfEachByte(const std::uint8_t* text, std::size_t size);

#if defined(__SSE2__)
// The fast paths, defined in byte_kinds_sse2.h.
template <int kParts>
ByteKinds KindsOfSse2(const std::uint8_t* block);
inline std::size_t QuoteStopIn16Sse2(const std::uint8_t* text);
#endif

// The kinds of the first 16 x kParts bytes of `block` (kParts 1 to 4).
template <int kParts>
ByteKinds KindsOf(const std::uint8_t* block) {
  static_assert(kParts >= 1 && kParts <= 4);
#if defined(__SSE2__)
  return KindsOfSse2<kParts>(block);
#else
  return KindsOfEachByte(block, 16 * kParts);
#endif
}

// QuoteStopOfEachByte of the 16 bytes at `text`.
inline std::size_t QuoteStopIn16(const std::uint8_t* text) {
#if defined(__SSE2__)
  return QuoteStopIn16Sse2(text);
#else
  return QuoteStopOfEachByte(text, 16);
#endif
}

}  // namespace fixer

#if defined(__SSE2__)
#include "fixer/byte_kinds_sse2.h"
#endif

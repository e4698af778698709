#pragma once
// The fast path of the byte kinds (byte_kinds.h) with SSE2: 16 bytes
// compared at once, the marks gathered into bits by one movemask each. It
// keeps the plain-record scan, and so choice 1, within its budget; it is
// checked against the byte-by-byte reference on random blocks.

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "fixer/byte_kinds.h"

namespace fixer {

// KindsOf<kParts>(block).
template <int kParts>
ByteKinds KindsOfSse2(const std::uint8_t* block) {
  ByteKinds kinds;
  for (int part = 0; part < kParts; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    const int shift = 16 * part;
    auto bits = [shift](__m128i marks) {
      return std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(marks))} << shift;
    };
    // A digit is at most 9 above "0", unsigned.
    const __m128i above_zero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    kinds.digit |= bits(_mm_cmpeq_epi8(_mm_min_epu8(above_zero, _mm_set1_epi8(9)), above_zero));
    kinds.zero |= bits(_mm_cmpeq_epi8(above_zero, _mm_setzero_si128()));
    kinds.point |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')));
    kinds.minus |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')));
    kinds.comma |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
  }
  kinds.number = kinds.digit | kinds.point | kinds.minus | kinds.comma;
  return kinds;
}

// QuoteStopOfEachByte(text, 16).
inline std::size_t QuoteStopIn16Sse2(const std::uint8_t* text) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const int stops =
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                  _mm_cmpeq_epi8(bytes, _mm_setzero_si128())),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8(26))));
  return stops != 0 ? static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(stops))) : 16;
}

}  // namespace fixer

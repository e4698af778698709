#pragma once
// The copy of a number's text into a line or a screen row: a fast path of
// the library's copy (std::memcpy, the reference it is checked against)
// for the few bytes of a number.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace fixer {

// Copies the `n` bytes at `from` to `out`, sizeof(Word) to twice that, as
// a Word from the start and a Word that ends at the end, which overlap.
template <typename Word>
inline void CopyAsTwoWords(char* out, const char* from, std::size_t n) {
  Word head;
  Word tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
  std::memcpy(out, &head, sizeof head);
  std::memcpy(out + n - sizeof tail, &tail, sizeof tail);
}

// Copies `text`, at most 16 bytes, to `out` and returns the end. The texts
// of numbers are a few bytes, for which a call of the library's copy costs
// more than the bytes: they are moved as two fixed copies, which stay
// within both ends.
inline char* CopyShortText(char* out, std::string_view text) {
  const std::size_t n = text.size();
  assert(n <= 16);
  if (n >= 8) {
    CopyAsTwoWords<std::uint64_t>(out, text.data(), n);
  } else if (n >= 4) {
    CopyAsTwoWords<std::uint32_t>(out, text.data(), n);
  } else if (n > 0) {
    // 1 to 3 bytes: the first, the middle and the last, which cover them
    // all without a loop whose end the processor would guess.
    const char first = text[0];
    const char middle = text[n / 2];
    const char last = text[n - 1];
    out[0] = first;
    out[n / 2] = middle;
    out[n - 1] = last;
  }
  return out + n;
}

}  // namespace fixer

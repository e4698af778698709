#pragma once
// The exhaustive checks of the number syntax's fast paths: every short
// field over the bytes that matter.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Calls `check` with every text of 1 to `longest` bytes drawn from
// `bytes`, the shorter first; within a length the first byte turns
// fastest.
template <typename Check>
void ForEveryField(std::string_view bytes, std::size_t longest, Check&& check) {
  std::string field;
  for (std::size_t size = 1; size <= longest; ++size) {
    std::vector<std::size_t> at(size, 0);
    for (;;) {
      field.resize(size);
      for (std::size_t i = 0; i < size; ++i) field[i] = bytes[at[i]];
      check(field);
      std::size_t i = 0;
      while (i < size && ++at[i] == bytes.size()) at[i++] = 0;
      if (i == size) break;
    }
  }
}

}  // namespace testing_support

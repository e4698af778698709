// The copy of a number's text against the library's copy, for every size
// it takes, with the bytes around the copy left as they were.

#include "fixer/short_text_copy.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string_view>

namespace fixer {
namespace {

TEST(CopyShortTextTest, CopiesAsTheLibraryDoesAndNothingAround) {
  constexpr std::string_view kSource = "-1.234568E+07abc";
  static_assert(kSource.size() == 16);
  for (std::size_t size = 0; size <= 16; ++size) {
    for (std::size_t at = 0; at < 8; ++at) {
      SCOPED_TRACE(testing::Message() << size << " bytes at " << at);
      std::array<char, 32> got;
      std::array<char, 32> want;
      got.fill('#');
      want.fill('#');
      const std::string_view text = kSource.substr(0, size);
      std::memcpy(want.data() + at, text.data(), size);
      EXPECT_EQ(CopyShortText(got.data() + at, text), got.data() + at + size);
      EXPECT_EQ(std::string_view(got.data(), got.size()),
                std::string_view(want.data(), want.size()));
    }
  }
}

}  // namespace
}  // namespace fixer

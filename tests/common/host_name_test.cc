// The one mapping of file names between code page 437 and the host's
// characters, both ways, as every file system uses it.

#include "common/host_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using common::NameOfUtf16;
using common::NameOfUtf8;
using common::Utf16HostName;
using common::Utf8HostName;

TEST(HostName, EveryNameByteHasOneCharacterBothWays) {
  const struct {
    const char* name;
    std::string cp437;
    std::u8string utf8;
    std::u16string utf16;
  } kCases[] = {
      {"ASCII as it is", "Tr1.asc", u8"Tr1.asc", u"Tr1.asc"},
      {"accents, blocks, the no-break space", "\x82T\xDB\xFF", u8"\u00e9T\u2588\u00a0",
       u"\u00e9T\u2588\u00a0"},
      {"Greek and box drawing", "\xE1\xE2\xB3\xC9", u8"\u00df\u0393\u2502\u2554",
       u"\u00df\u0393\u2502\u2554"},
      {"byte 127 is the character 127, not the house", "A\x7F", u8"A\x7F", u"A\x7F"},
      {"a path", "sub/\x90.ASC", u8"sub/\u00c9.ASC", u"sub/\u00c9.ASC"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The expected text is copied unit by unit from char8_t to char, since the functions under
    // test work on plain strings.
    const std::string utf8(c.utf8.begin(), c.utf8.end());
    EXPECT_EQ(utf8, Utf8HostName(c.cp437));
    EXPECT_EQ(c.utf16, Utf16HostName(c.cp437));
    EXPECT_EQ(std::optional(c.cp437), NameOfUtf8(utf8));
    EXPECT_EQ(std::optional(c.cp437), NameOfUtf16(c.utf16));
  }
  // Every byte from 32 up makes the way there and back.
  for (int code = 32; code < 256; ++code) {
    const std::string name(1, static_cast<char>(code));
    EXPECT_EQ(std::optional(name), NameOfUtf8(Utf8HostName(name))) << code;
    EXPECT_EQ(std::optional(name), NameOfUtf16(Utf16HostName(name))) << code;
  }
}

// Look-alikes are refused because accepting them would give two host names the same code page
// name. The key decoder is looser: there the house gives 0x7F and beta gives 0xE1.
TEST(HostName, ForeignHostNamesAreNoNames) {
  const struct {
    const char* name;
    std::string utf8;
  } kCases[] = {
      {"the house glyph", "\xE2\x8C\x82.ASC"},
      {"a smiley", "\xE2\x98\xBA"},
      {"a look-alike: Greek beta", "\xCE\xB2"},
      {"a euro sign", "\xE2\x82\xAC"},
      {"a control character", "a\x01"},
      {"a byte that starts nothing", "\xE9.asc"},
      {"a sequence cut short", "a\xC3"},
      {"an overlong form of 'A'", "\xC1\x81"},
      {"an overlong form of 127", "\xE0\x81\xBF"},
      {"beyond the first plane", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The overlong forms would pass in a decoder that merely joins the bits: C1 81 gives 1 * 64 +
    // 1 = 65, which is 'A', and E0 81 BF gives 64 + 63 = 127.
    EXPECT_EQ(std::nullopt, NameOfUtf8(c.utf8));
  }
  EXPECT_EQ(std::nullopt, NameOfUtf16(u"\u2302"));
  EXPECT_EQ(std::nullopt, NameOfUtf16(u"\u03b2"));
  EXPECT_EQ(std::nullopt, NameOfUtf16(u"a\x1f"));
  // The pair stands for U+1F600, the same character as F0 9F 98 80 in the UTF-8 table.
  EXPECT_EQ(std::nullopt, NameOfUtf16(u"\xd83d\xde00"));  // a surrogate pair
}

TEST(HostName, ControlBytesAreNoPartOfAName) {
  // The length is given because a string built from the literal alone would end at the zero byte
  // and hold just "a".
  EXPECT_TRUE(common::HoldsControlByte(std::string("a\0b", 3)));
  EXPECT_TRUE(common::HoldsControlByte("a\x1f"));
  // Control bytes here are those below 32: 0x1F counts, while the space and byte 127 may stand in
  // a name.
  EXPECT_FALSE(common::HoldsControlByte("\x7F\x80 .ASC"));
  EXPECT_FALSE(common::HoldsControlByte(""));
}

}  // namespace

// The byte kinds of a record's block, taken by the entry (the fast path
// where the build has SSE2), against the byte-by-byte reference, on random
// blocks of the bytes a download holds and of every byte.

#include "fixer/byte_kinds.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

namespace fixer {
namespace {

void ExpectSameKinds(const ByteKinds& got, const ByteKinds& want) {
  EXPECT_EQ(got.digit, want.digit);
  EXPECT_EQ(got.zero, want.zero);
  EXPECT_EQ(got.point, want.point);
  EXPECT_EQ(got.minus, want.minus);
  EXPECT_EQ(got.comma, want.comma);
  EXPECT_EQ(got.number, want.number);
}

TEST(ByteKindsTest, ReferenceMarksEachKind) {
  const std::array<std::uint8_t, 16> block = {'"', '-', '1', '0',  '.', '5', ',', '/',
                                              ':', 0,   26,  0x80, '9', 13,  10,  ','};
  const ByteKinds kinds = KindsOfEachByte(block.data(), block.size());
  EXPECT_EQ(kinds.digit, 0b0001'0000'0010'1100u);
  EXPECT_EQ(kinds.zero, 0b1000u);
  EXPECT_EQ(kinds.point, 0b1'0000u);
  EXPECT_EQ(kinds.minus, 0b10u);
  EXPECT_EQ(kinds.comma, 0b1000'0000'0100'0000u);
  EXPECT_EQ(kinds.number, 0b1001'0000'0111'1110u);
  EXPECT_EQ(QuoteStopOfEachByte(block.data() + 1, 15), 8u) << "the NUL";
  EXPECT_EQ(QuoteStopOfEachByte(block.data(), 16), 0u) << "the quote";
  EXPECT_EQ(QuoteStopOfEachByte(block.data() + 10, 6), 0u) << "the 26";
  EXPECT_EQ(QuoteStopOfEachByte(block.data() + 11, 5), 5u) << "none";
}

template <int kParts>
void ExpectEntryAgrees(const std::array<std::uint8_t, 64>& block) {
  SCOPED_TRACE(kParts);
  ExpectSameKinds(KindsOf<kParts>(block.data()), KindsOfEachByte(block.data(), 16 * kParts));
}

TEST(ByteKindsTest, EntryAgreesWithTheReferenceOnRandomBlocks) {
  std::mt19937 rng(930303);
  constexpr std::string_view kDownloadBytes = "0123456789.-,\"\r\n \x1a";
  std::uniform_int_distribution<std::size_t> pick(0, kDownloadBytes.size());
  std::uniform_int_distribution<int> any(0, 255);
  for (int i = 0; i < 20'000; ++i) {
    std::array<std::uint8_t, 64> block;
    for (auto& byte : block) {
      const std::size_t k = pick(rng);
      // One byte in 19 of any value: NUL and bytes above 127 too.
      byte = k == kDownloadBytes.size() ? static_cast<std::uint8_t>(any(rng))
                                        : static_cast<std::uint8_t>(kDownloadBytes[k]);
    }
    ExpectEntryAgrees<1>(block);
    ExpectEntryAgrees<3>(block);
    ExpectEntryAgrees<4>(block);
    ASSERT_EQ(QuoteStopIn16(block.data()), QuoteStopOfEachByte(block.data(), 16));
    if (testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace fixer

// ReadQuoteRecord reads the common record shape straight from the buffer and
// hands everything else to the item readers. The two ways must agree on any
// bytes: the same records, and the same failure at the same record.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fixer/error.h"
#include "fixer/files.h"
#include "fixer/record_text.h"
#include "tests/support/fake_file_system.h"

namespace fixer {
namespace {

struct Outcome {
  std::vector<std::string> records;  // symbol and the numbers' bits, as text
  std::optional<ErrorCode> failure;
  bool operator==(const Outcome&) const = default;
};

std::string Describe(const std::string& symbol, const std::array<float, 7>& numbers) {
  std::string text = symbol;
  for (float n : numbers) text += "|" + std::to_string(std::bit_cast<std::uint32_t>(n));
  return text;
}

template <typename ReadOne>
Outcome ReadAll(const std::string& bytes, ReadOne read_one) {
  InputFile in(std::make_unique<testing_support::MemoryFile>(bytes));
  Outcome outcome;
  try {
    while (!AtEndOfData(in)) outcome.records.push_back(read_one(in));
  } catch (const FatalError& error) {
    outcome.failure = error.code();
  }
  return outcome;
}

Outcome ByRecords(const std::string& bytes) {
  QuoteRecord record;
  return ReadAll(bytes, [&](InputFile& in) {
    ReadQuoteRecord(in, record);
    return Describe(record.symbol, record.numbers);
  });
}

Outcome ByItems(const std::string& bytes) {
  return ReadAll(bytes, [](InputFile& in) {
    const std::string symbol = ReadTextItem(in);
    std::array<float, 7> numbers;
    for (float& n : numbers) n = ReadNumberItem(in);
    return Describe(symbol, numbers);
  });
}

// Quote-file-like bytes: mostly well-formed records, with the pieces that
// make the general reader take over mixed in.
std::string RandomQuotes(std::mt19937& random, int records) {
  using namespace std::string_view_literals;
  static const std::string_view kSymbols[] = {"\"ABC\""sv, "\"A,B\""sv, "ABC"sv, "\"\""sv,
                                              "\"X\0Y\""sv, "  \"Q\" "sv, "\0Z"sv};
  static const std::string_view kNumbers[] = {
      "101.5"sv, "930301"sv, "-3"sv, ".25"sv, "1E39"sv, "5.5%"sv, "&HFFFF"sv, "1 2"sv,
      "\t7"sv, "12abc"sv, ""sv, "1.2.3"sv, "0.0001"sv, "\"9\""sv, "4\0"sv};
  static const std::string_view kEnds[] = {"\r\n"sv, "\r\n"sv, "\r\n"sv, "\r"sv, "\n"sv,
                                           " \r\n"sv, "\r\n\r\n"sv, "\x1a"sv};
  auto pick = [&](auto& table) {
    return std::string(table[random() % std::size(table)]);
  };
  std::string bytes;
  for (int r = 0; r < records; ++r) {
    bytes += pick(kSymbols);
    for (int i = 0; i < 7; ++i) bytes += "," + pick(kNumbers);
    bytes += pick(kEnds);
  }
  return bytes;
}

TEST(RecordPathsTest, RecordsAndItemsAgreeOnAnyQuoteBytes) {
  std::mt19937 random(20261222);
  for (int trial = 0; trial < 3000; ++trial) {
    const std::string bytes = RandomQuotes(random, 1 + static_cast<int>(random() % 6));
    SCOPED_TRACE(testing::PrintToString(bytes));
    ASSERT_EQ(ByItems(bytes), ByRecords(bytes));
  }
}

// Records that cross the input file's buffer end are read the general way.
TEST(RecordPathsTest, AgreeAcrossBufferRefills) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) {
    bytes += "\"S" + std::to_string(i % 37) + "\"," + std::to_string(930101 + i) +
             ",101.5,102.25,100.75,101.5," + std::to_string(i * 7) + ",678\r\n";
  }
  const Outcome records = ByRecords(bytes);
  EXPECT_EQ(5000u, records.records.size());
  EXPECT_EQ(ByItems(bytes), records);
}

}  // namespace
}  // namespace fixer

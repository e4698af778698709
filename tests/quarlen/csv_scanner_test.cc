#include "quarlen/csv_scanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/quarlen/csv_cases.h"
#include "tests/support/csv_reference.h"

namespace quarlen {
namespace {

using quarlen_testing::Converted;
using quarlen_testing::ReferenceConvert;

// Named bytes of the input texts.
#define Q "\""
#define TAB "\t"
#define CR "\r"
#define LF "\n"
#define SUB "\x1a"

// Runs the scanner over `input` cut at the given sizes (the rest in one
// piece), then ends the data.
Converted Scan(std::string_view input, const std::vector<std::size_t>& cuts = {},
               CsvScanPath path = CsvScanPath::kFastest) {
  CsvScanState state;
  Converted result;
  std::vector<std::byte> out;
  auto feed = [&](std::string_view piece) {
    out.assign(CsvOutputBound(piece.size()), std::byte{0xEE});
    const std::size_t n =
        ConvertCsvBlockVia(path, state, std::as_bytes(std::span(piece.data(), piece.size())), out);
    EXPECT_LE(n, CsvOutputBound(piece.size()) - kCsvOutputSlack);
    result.output.append(reinterpret_cast<const char*>(out.data()), n);
  };
  std::size_t pos = 0;
  for (std::size_t cut : cuts) {
    const std::size_t size = std::min(cut, input.size() - pos);
    feed(input.substr(pos, size));
    pos += size;
  }
  feed(input.substr(pos));
  out.assign(CsvOutputBound(0), std::byte{0});
  const std::size_t n = FinishCsv(state, out);
  result.output.append(reinterpret_cast<const char*>(out.data()), n);
  result.lines = state.records;
  EXPECT_TRUE(state.end_of_data);
  return result;
}

// The ways through a block: the reference and the fast path.
std::vector<CsvScanPath> Paths() { return {CsvScanPath::kRecords, CsvScanPath::kFastest}; }

std::string PathName(CsvScanPath p) { return p == CsvScanPath::kRecords ? "records" : "fastest"; }

// Every way of cutting `input` in two, and byte by byte, gives `want`.
void ExpectSameInEveryChunking(std::string_view input, const Converted& want) {
  EXPECT_EQ(want, Scan(input));
  for (std::size_t cut = 0; cut <= input.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ASSERT_EQ(want, Scan(input, {cut}));
  }
  EXPECT_EQ(want, Scan(input, std::vector<std::size_t>(input.size(), 1)));
}

TEST(CsvScannerTest, CaseTable) {
  for (const auto& c : quarlen_testing::CsvCases()) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
    const Converted want{std::string(c.out), c.lines};
    EXPECT_EQ(want, ReferenceConvert(c.in));
    ExpectSameInEveryChunking(c.in, want);
    // Behind a record that moves the case across a 64-byte group boundary.
    for (CsvScanPath path : Paths()) {
      for (std::size_t pad = 56; pad < 72; ++pad) {
        SCOPED_TRACE(PathName(path) + " behind " + std::to_string(pad));
        const std::string line = std::string(pad, 'p') + CR LF;
        ASSERT_EQ((Converted{line + want.output, want.lines + 1}),
                  Scan(line + std::string(c.in), {}, path));
      }
    }
  }
}

TEST(CsvScannerTest, EveryByteValueButTheSpecialOnesPassesThrough) {
  std::string record;
  for (int b = 0; b < 256; ++b) {
    if (b != 26 && b != 34 && b != 44 && b != 13 && b != 10) {
      record += static_cast<char>(b);
    }
  }
  // Long enough for the 64-byte groups, starting with byte 0, ending with 255.
  const std::string input = record + CR LF + record;
  const Converted want{record + CR LF + record + CR LF, 2};
  for (CsvScanPath path : Paths()) EXPECT_EQ(want, Scan(input, {}, path));
  EXPECT_EQ(want, Scan(input, std::vector<std::size_t>(input.size(), 1)));
  EXPECT_EQ((Converted{std::string("\0" TAB "\xff" CR LF, 5), 1}),
            Scan(std::string_view("\0,\xff" CR LF, 5)));
}

TEST(CsvScannerTest, RecordOfAMegabyteStaysWhole) {
  std::string field(1 << 20, 'x');
  for (std::size_t i = 0; i < field.size(); i += 1000) field[i] = ',';
  const std::string input = Q + field + Q "," + field + CR LF "next" CR LF;
  std::string converted = field;
  for (std::size_t i = 0; i < field.size(); i += 1000) converted[i] = '\t';
  const Converted want{field + TAB + converted + CR LF "next" CR LF, 2};
  for (CsvScanPath path : Paths()) {
    SCOPED_TRACE(PathName(path));
    EXPECT_EQ(want, Scan(input, {}, path));
    EXPECT_EQ(want, Scan(input, {65536, 65536 + 63, 100001, 1 << 20}, path));
  }
}

TEST(CsvScannerTest, CarriageReturnsAloneEndLines) {
  ExpectSameInEveryChunking("a,b" CR CR "c" CR Q "d,e" Q CR,
                            {"a" TAB "b" CR LF "c" CR LF "d,e" CR LF, 3});
  ExpectSameInEveryChunking(CR CR CR, {"", 0});
}

TEST(CsvScannerTest, QuoteLeftOpenAtTheEnd) {
  // The open quote keeps the last comma; the record is still written, and
  // the quote does not reach into the next record.
  ExpectSameInEveryChunking("x," Q "a,b", {"x" TAB "a,b" CR LF, 1});
  ExpectSameInEveryChunking(Q "a" CR LF "b,c", {"a" CR LF "b" TAB "c" CR LF, 2});
}

TEST(CsvScannerTest, QuoteBeforeAnEmptyLineStillCounts) {
  // The quote flag starts afresh only when a record ends, not at an empty
  // line: here the comma on the second line is inside quotes.
  ExpectSameInEveryChunking(Q CR LF "a,b" CR LF, {"a,b" CR LF, 1});
}

TEST(CsvScannerTest, NothingIsReadAfterTheEndOfData) {
  CsvScanState state;
  std::vector<std::byte> out(CsvOutputBound(8));
  const std::string_view first = "ab" SUB "cd";
  EXPECT_EQ(2u, ConvertCsvBlock(state, std::as_bytes(std::span(first)), out));
  EXPECT_TRUE(state.end_of_data);
  EXPECT_TRUE(state.record_open);
  const std::string_view later = "ef" CR LF;
  EXPECT_EQ(0u, ConvertCsvBlock(state, std::as_bytes(std::span(later)), out));
  EXPECT_EQ(2u, FinishCsv(state, out));
  EXPECT_EQ(1u, state.records);
}

TEST(CsvScannerTest, SettledStartIsBehindTheFirstLineEndAfterARecordByte) {
  const struct {
    std::string_view block;
    std::size_t want;
  } kCases[] = {
      {"ab" CR LF "cd" CR LF, 3},
      {Q CR LF "a" LF, 5},
      {CR LF "," LF, 4},
      {Q Q LF Q "x" Q CR, 7},
      {"abc", 3},
      {"a" SUB CR LF "b" CR LF, 7},
      {"", 0},
      {TAB CR, 2},
      {std::string_view("\0" LF, 2), 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.block)));
    EXPECT_EQ(c.want, CsvSettledStart(std::as_bytes(std::span(c.block))));
  }
}

// From the settled start on, the scan is the same whatever state it
// entered the block with: in front of it, every entry state ends in the
// fresh state (unless the data ends there first).
TEST(CsvScannerTest, EveryEntryStateIsFreshAtTheSettledStart) {
  std::mt19937 rng(20270103);
  for (int round = 0; round < 3000; ++round) {
    const std::string input = quarlen_testing::RandomCsvInput(rng, round);
    const auto bytes = std::as_bytes(std::span(input));
    const std::size_t settled = CsvSettledStart(bytes);
    if (settled == input.size()) continue;
    for (const bool in_quotes : {false, true}) {
      for (const bool record_open : {false, true}) {
        SCOPED_TRACE(testing::Message() << "round " << round << ", in quotes " << in_quotes
                                        << ", record open " << record_open);
        CsvScanState state{in_quotes, record_open};
        std::vector<std::byte> out(CsvOutputBound(settled));
        ConvertCsvBlockVia(CsvScanPath::kRecords, state, bytes.first(settled), out);
        ASSERT_FALSE(state.end_of_data);
        ASSERT_FALSE(state.in_quotes);
        ASSERT_FALSE(state.record_open);
      }
    }
  }
}

TEST(CsvScannerTest, AgreesWithTheByteAtATimeModel) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 3000; ++round) {
    const std::string input = quarlen_testing::RandomCsvInput(rng, round);
    std::vector<std::size_t> cuts;
    for (std::size_t left = input.size(); left > 0;) {
      const std::size_t cut = std::min<std::size_t>(left, rng() % 200);
      cuts.push_back(cut);
      left -= cut;
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const Converted want = ReferenceConvert(input);
    for (CsvScanPath path : Paths()) {
      SCOPED_TRACE(PathName(path));
      ASSERT_EQ(want, Scan(input, {}, path));
      ASSERT_EQ(want, Scan(input, cuts, path));
    }
  }
}

}  // namespace
}  // namespace quarlen

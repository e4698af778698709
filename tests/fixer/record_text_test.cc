#include "fixer/record_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_file_system.h"

namespace fixer {
namespace {

using namespace std::literals;

// Named bytes keep the inputs readable.
#define CR "\r"
#define LF "\n"
#define CRLF "\r\n"
#define SUB "\x1a"

// A file that hands its bytes out at most `chunk` at a time, so that items
// and line ends fall across reads.
class ChunkedFile : public common::File {
 public:
  ChunkedFile(std::string bytes, std::size_t chunk)
      : bytes_(std::move(bytes)), chunk_(chunk) {}
  common::FileResult<std::size_t> Read(std::span<std::byte> buffer) override {
    const std::size_t n =
        std::min({buffer.size(), chunk_, bytes_.size() - position_});
    std::memcpy(buffer.data(), bytes_.data() + position_, n);
    position_ += n;
    return {n};
  }
  common::FileFault Write(std::span<const std::byte>) override {
    ADD_FAILURE() << "write to an input file";
    return common::FileFault::kAccessDenied;
  }
  common::FileResult<std::uint64_t> Size() override { return {bytes_.size()}; }
  common::FileFault Seek(std::uint64_t offset) override {
    position_ = static_cast<std::size_t>(offset);
    return common::FileFault::kNone;
  }
  common::FileFault Truncate(std::uint64_t) override {
    return common::FileFault::kAccessDenied;
  }
  common::FileFault Close() override { return common::FileFault::kNone; }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t position_ = 0;
};

InputFile Input(std::string_view bytes, std::size_t chunk = 4096) {
  return InputFile(std::make_unique<ChunkedFile>(std::string(bytes), chunk));
}

struct Quote {
  std::string symbol;
  std::array<float, 7> numbers;
  bool operator==(const Quote&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Quote& q) {
  os << '"' << q.symbol << '"';
  for (float n : q.numbers) os << ' ' << std::hexfloat << n;
  return os;
}

struct Outcome {
  std::vector<Quote> records;
  std::optional<ErrorCode> error;  // what stopped the reading, if anything
};

// Reads records the way the split does: while data is left, one record.
Outcome ReadQuotes(std::string_view bytes, std::size_t chunk = 4096) {
  InputFile in = Input(bytes, chunk);
  Outcome outcome;
  QuoteRecord record;
  try {
    while (!AtEndOfData(in)) {
      ReadQuoteRecord(in, record);
      outcome.records.push_back({record.symbol, record.numbers});
    }
  } catch (const FatalError& e) {
    outcome.error = e.code();
  }
  return outcome;
}

const Quote kA{"A", {1, 2, 3, 4, 5, 6, 7}};
const Quote kB{"B", {11, 12, 13, 14, 15, 16, 17}};
#define LINE_A "A,1,2,3,4,5,6,7"
#define LINE_B "B,11,12,13,14,15,16,17"

TEST(ReadQuoteRecordTest, RecordsAndWhereTheReadingStops) {
  const struct {
    const char* name;
    std::string_view in;
    std::vector<Quote> want;
    std::optional<ErrorCode> error;
  } kCases[] = {
      {"empty file", "", {}, {}},
      {"byte 26 alone", SUB LINE_A CRLF, {}, {}},
      {"CR LF after the last record", LINE_A CRLF LINE_B CRLF, {kA, kB}, {}},
      {"last line without line end", LINE_A CRLF LINE_B, {kA, kB}, {}},
      {"CR LF then byte 26", LINE_A CRLF SUB, {kA}, {}},
      {"byte 26 right after the last number", LINE_A SUB "junk" CRLF, {kA}, {}},
      {"empty last line", LINE_A CRLF CRLF, {kA}, ErrorCode::kInputPastEnd},
      {"blanks after the last record", LINE_A CRLF "   ", {kA},
       ErrorCode::kInputPastEnd},
      {"empty line between records shifts them", LINE_A CRLF CRLF LINE_B CRLF,
       {kA, {"", {0, 11, 12, 13, 14, 15, 16}}}, ErrorCode::kInputPastEnd},
      {"nine items", "A,1,2,3,4,5,6,7,X" CRLF LINE_B CRLF,
       {kA, {"X", {0, 11, 12, 13, 14, 15, 16}}}, ErrorCode::kInputPastEnd},
      {"seven items", "A,1,2,3,4,5,6" CRLF LINE_B CRLF,
       {{"A", {1, 2, 3, 4, 5, 6, 0}}}, ErrorCode::kInputPastEnd},
      {"byte 26 in the middle of a record", "A,1,2,3" SUB "4,5,6,7" CRLF, {},
       ErrorCode::kInputPastEnd},
      {"lone CR ends lines", LINE_A CR LINE_B CR, {kA, kB}, {}},
      {"quoted symbol holds a comma", "\"A,B\",1,2,3,4,5,6,7" CRLF,
       {{"A,B", {1, 2, 3, 4, 5, 6, 7}}}, {}},
      {"blanks between items", "  \"A\"  ,  1 ,2  3,4 , 5,6 ,7  " CRLF, {kA}, {}},
      {"blanks before the comma of a symbol", "ABC   ,1,2,3,4,5,6,7" CRLF,
       {{"ABC", {1, 2, 3, 4, 5, 6, 7}}}, {}},
      {"quoted symbol then a blank, not a comma", "\"A\" 1,2,3,4,5,6,7" CRLF,
       {kA}, {}},
      // LF alone is a line end, so files from this platform split cleanly.
      {"LF-only lines", LINE_A LF LINE_B LF, {kA, kB}, {}},
      {"LF-only lines, last without line end", LINE_A LF LINE_B, {kA, kB}, {}},
      {"LF-only lines then byte 26", LINE_A LF SUB, {kA}, {}},
      {"LF after a quoted symbol", "\"A\"" LF "1,2,3,4,5,6,7" LF, {kA}, {}},
      {"LF after blanks after a number", "A,1,2,3,4,5,6,7  " LF LINE_B LF,
       {kA, kB}, {}},
      {"empty LF line shifts the records", LINE_A LF LF LINE_B LF,
       {kA, {"", {0, 11, 12, 13, 14, 15, 16}}}, ErrorCode::kInputPastEnd},
      // An LF takes no CR after it: LF CR LF is a line end and an empty line.
      {"LF then CR LF is an empty line", LINE_A LF CRLF LINE_B CRLF,
       {kA, {"", {0, 11, 12, 13, 14, 15, 16}}}, ErrorCode::kInputPastEnd},
      {"NUL bytes never enter an item", "\"A\0B\",1\0" "2,3,4,5,6,7,8" CRLF
       "C\0D,1,2,3,4,5,6,7" CRLF ""sv,
       {{"AB", {12, 3, 4, 5, 6, 7, 8}}, {"CD", {1, 2, 3, 4, 5, 6, 7}}}, {}},
  };
  for (const auto& c : kCases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      const Outcome got = ReadQuotes(c.in, chunk);
      EXPECT_EQ(c.want, got.records);
      EXPECT_EQ(c.error, got.error);
    }
  }
}

TEST(ReadTextItemTest, QuotedAndUnquotedText) {
  const struct {
    const char* name;
    std::string_view in;
    std::vector<std::string> want;  // the items read until the data ends
  } kCases[] = {
      {"unquoted", "ABC,DEF" CRLF, {"ABC", "DEF"}},
      {"leading blanks and tabs go, trailing blanks go",
       " \t \tA B \t  ,C" CRLF, {"A B \t", "C"}},
      {"inner quote stays in unquoted text", "A\"B\",C", {"A\"B\"", "C"}},
      {"tab before a quote makes it unquoted", "\t\"A\",B", {"\"A\"", "B"}},
      {"quoted keeps commas, blanks and line ends",
       "\" A, B" CRLF "C \",D", {" A, B" CRLF "C ", "D"}},
      {"quoted then other bytes: left for the next item", "\"A\"BC,D",
       {"A", "BC", "D"}},
      {"quote left open ends at the data's end", "\"AB,C" CRLF, {"AB,C" CRLF}},
      {"quote left open ends at a byte 26", "\"AB" SUB "C\"", {"AB"}},
      {"empty items at a comma and at a line end", ",," CRLF "X", {"", "", "", "X"}},
      {"empty quoted item", "\"\",X", {"", "X"}},
      {"CR not followed by LF", "A" CR "B", {"A", "B"}},
      {"code page 437 bytes survive", "\xb3\xdb\xff,\x01", {"\xb3\xdb\xff", "\x01"}},
  };
  for (const auto& c : kCases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      InputFile in = Input(c.in, chunk);
      std::vector<std::string> got;
      while (!AtEndOfData(in)) got.push_back(ReadTextItem(in));
      EXPECT_EQ(c.want, got);
    }
  }
}

TEST(AtEndOfDataTest, ConsumesNothingAndStaysTrueAtByte26) {
  InputFile in = Input("  X" SUB "Y");
  EXPECT_FALSE(AtEndOfData(in));
  EXPECT_FALSE(AtEndOfData(in));
  EXPECT_EQ("X", ReadTextItem(in));  // the blanks were still there
  EXPECT_TRUE(AtEndOfData(in));
  EXPECT_TRUE(AtEndOfData(in));
  EXPECT_EQ(SUB[0], in.Peek());  // the byte 26 stays unread
}

struct NumberCase {
  const char* name;
  std::string_view in;
  std::vector<float> want;
  std::optional<ErrorCode> error;
};

// Reads number items until the data ends, or an error.
void CheckNumbers(const NumberCase& c, std::size_t chunk) {
  SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
  InputFile in = Input(c.in, chunk);
  std::vector<float> got;
  std::optional<ErrorCode> error;
  try {
    while (!AtEndOfData(in)) got.push_back(ReadNumberItem(in));
  } catch (const FatalError& e) {
    error = e.code();
  }
  EXPECT_EQ(c.want, got);
  EXPECT_EQ(c.error, error);
}

TEST(ReadNumberItemTest, NumberFields) {
  const NumberCase kCases[] = {
      {"plain", "101.5" CRLF, {101.5f}, {}},
      {"blanks around", " 101.5 " CRLF, {101.5f}, {}},
      {"exponent E", "1.015E2" CRLF, {101.5f}, {}},
      {"exponent e+", "1.015e+2" CRLF, {101.5f}, {}},
      {"exponent D", "1D2" CRLF, {100.0f}, {}},
      {"letters end the number", "12abc" CRLF, {12.0f}, {}},
      {"no digits", "abc" CRLF, {0.0f}, {}},
      {"empty field", CRLF, {0.0f}, {}},
      {"empty fields between commas", ",," CRLF, {0.0f, 0.0f, 0.0f}, {}},
      {"lone minus", "-" CRLF, {0.0f}, {}},
      {"lone point", "." CRLF, {0.0f}, {}},
      {"second point ends it", "1.2.3" CRLF, {0x1.333334p+0f}, {}},
      {"blank separates", "1 234" CRLF, {1.0f, 234.0f}, {}},
      {"comma separates", "1,234" CRLF, {1.0f, 234.0f}, {}},
      {"blanks then comma are one separator", "1  ,234" CRLF, {1.0f, 234.0f}, {}},
      {"tab is ignored", "1\t234" CRLF, {1234.0f}, {}},
      {"hex", "&H10" CRLF, {16.0f}, {}},
      {"hex FFFF is -1", "&HFFFF" CRLF, {-1.0f}, {}},
      {"integer mark", "5%" CRLF, {5.0f}, {}},
      {"integer mark on a fraction", "5.5%" CRLF, {}, ErrorCode::kTypeMismatch},
      {"beyond single range", "1E39" CRLF, {}, ErrorCode::kOverflow},
      {"tiny", "1E-50" CRLF, {0.0f}, {}},
      {"quoted number reads 0 and the quote is in the field",
       "\"5\",6" CRLF, {0.0f, 6.0f}, {}},
      {"NUL dropped", "1\0" "2" CRLF ""sv, {12.0f}, {}},
      {"LF ends a field", "1" LF "2" LF, {1.0f, 2.0f}, {}},
      {"CR without LF ends a field", "1" CR "2", {1.0f, 2.0f}, {}},
      {"byte 26 ends a field", "12" SUB "34", {12.0f}, {}},
      {"only blanks left", "1,   ", {1.0f}, ErrorCode::kInputPastEnd},
      {"blank-ended field leaves a letter for the next item", "1 x,2",
       {1.0f, 0.0f, 2.0f}, {}},
      {"long run of leading zeros", "0000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000101.5" CRLF, {101.5f}, {}},
      {"long field counts in full", "1000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000" CRLF, {}, ErrorCode::kOverflow},
  };
  for (const auto& c : kCases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
      CheckNumbers(c, chunk);
    }
  }
}

TEST(ReadNumberItemTest, RaisesFromTheCallersLine) {
  InputFile in = Input("   ");
  std::uint32_t line = 0;
  try {
    line = Where::current().line(); ReadNumberItem(in);
    FAIL() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(ErrorCode::kInputPastEnd, e.code());
    EXPECT_EQ(line, e.place().line());
  }
}

TEST(ReadQuoteRecordTest, RaisesFromTheCallersLine) {
  InputFile in = Input("A,1,2,5.5%" CRLF);
  QuoteRecord record;
  std::uint32_t line = 0;
  try {
    line = Where::current().line(); ReadQuoteRecord(in, record);
    FAIL() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(ErrorCode::kTypeMismatch, e.code());
    EXPECT_EQ(line, e.place().line());
  }
}

class SymbolRecordTest : public ::testing::Test {
 protected:
  OutputFile Create(std::string_view name) {
    auto opened = fs_.Open(name, common::OpenMode::kCreate);
    EXPECT_TRUE(opened.ok());
    return OutputFile(std::move(opened.value));
  }
  testing_support::FakeFileSystem fs_;
};

TEST_F(SymbolRecordTest, WritesTheValuesInFileFormWithCommasAndCrLf) {
  OutputFile out = Create("abc.asc");
  WriteSymbolRecord(out, {930301, 101.5f, 0.25f, -3, 1234567, 12345678, 0.0001f});
  WriteSymbolRecord(out, {0, -0.5f, 3.4e38f, 1e7f, 1.5e-7f, 0.1f, 1234567.5f});
  out.Close();
  EXPECT_EQ("930301,101.5,.25,-3,1234567,1.234568E+07,.0001" CRLF
            "0,-.5,3.4E+38,1E+07,1.5E-07,.1,1234568" CRLF,
            fs_.Contents("abc.asc"));
}

TEST_F(SymbolRecordTest, ReadBackGivesTheValuesRoundedToSevenDigits) {
  OutputFile out = Create("tr.asc");
  WriteSymbolRecord(out, {101.5f, 12345678, 0.0001f, -3, 0x1.fffffep+127f,
                          0x1p-149f, 1.0f / 3.0f});
  out.Close();
  auto opened = fs_.Open("tr.asc", common::OpenMode::kRead);
  ASSERT_TRUE(opened.ok());
  InputFile in(std::move(opened.value));
  const SymbolRecord want = {101.5f,           0x1.78c2ap+23f,  // 12345680
                             0x1.a36e2ep-14f,  -3.0f,
                             0x1.fffffap+127f,  // 3.402823E+38
                             0x1p-149f,         0x1.555554p-2f};  // .3333333
  EXPECT_EQ(want, ReadSymbolRecord(in));
  EXPECT_TRUE(AtEndOfData(in));
}

}  // namespace
}  // namespace fixer

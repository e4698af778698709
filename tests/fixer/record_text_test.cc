/*
 * Feeds byte strings to the quote record, text item and number item readers, writes symbol records
 * to a fake file system, and prints records to an in-memory screen. The reading tests run one
 * loop, an AtEndOfData check and then one read, and compare both what was read and the error that
 * stopped it. Small read sizes make items and line ends fall across reads. The last part sends the
 * same random bytes through ReadQuoteRecord and through the item readers, and expects equal
 * results bit for bit.
 */
#include "fixer/record_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/screen.h"
#include "fixer/error.h"
#include "fixer/files.h"
#include "fixer/number_text.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fixer_rig.h"

namespace fixer {
namespace {

using namespace std::literals;
using testing_support::RunAndCatch;

// Named bytes keep the inputs readable.
#define CR "\r"
#define LF "\n"
#define CRLF "\r\n"
// SUB has to stay a literal of its own beside its neighbours. A hex escape takes in all hex digits
// that follow it in the same literal, so "\x1a" written together with a following A, C or 3 would
// be a different escape. Literals are joined after their escapes are read, so SUB "34" is byte 26,
// then 3, then 4.
#define SUB "\x1a"

// An input over a file that hands its bytes out at most `chunk` at a time,
// so that items and line ends fall across reads.
InputFile Input(std::string_view bytes, std::size_t chunk = 4096) {
  // The bytes are copied into a string by length, so NUL bytes inside them are kept and the file
  // does not depend on the caller's view.
  return InputFile(std::make_unique<testing_support::MemoryFile>(std::string(bytes), chunk));
}

// Equality compares the floats by value, so 0 and -0 count as equal here. The tests in
// record_paths compare bits instead.
struct Quote {
  std::string symbol;
  std::array<float, 7> numbers;
  bool operator==(const Quote&) const = default;
};

// Used by the test library to print a Quote when a comparison fails. Hexadecimal floats show the
// exact value, so two numbers that differ in their last bit do not print alike.
std::ostream& operator<<(std::ostream& os, const Quote& q) {
  os << '"' << q.symbol << '"';
  for (float n : q.numbers) os << ' ' << std::hexfloat << n;
  return os;
}

// The records read before an error are kept beside it, so a case can state how far the reading got
// as well as why it stopped.
struct Outcome {
  std::vector<Quote> records;
  std::optional<ErrorCode> error;  // what stopped the reading, if anything
};

// Reads records the way the split does: while data is left, one record.
Outcome ReadQuotes(std::string_view bytes, std::size_t chunk = 4096) {
  InputFile in = Input(bytes, chunk);
  Outcome outcome;
  QuoteRecord record;
  // The lambda fills outcome through a reference, so records pushed before a failure are still
  // there after it. A record whose reading fails is not pushed.
  outcome.error = RunAndCatch([&] {
    while (!AtEndOfData(in)) {
      ReadQuoteRecord(in, record);
      // The symbol is copied into a string of its own because the next turn of the loop fills the
      // same record again.
      outcome.records.push_back({std::string(record.symbol), record.numbers});
    }
  });
  return outcome;
}

const Quote kA{"A", {1, 2, 3, 4, 5, 6, 7}};
const Quote kB{"B", {11, 12, 13, 14, 15, 16, 17}};
// The lines are macros, not constants, so that they join with CRLF, SUB and other literals at
// compile time. Their symbols stand without quotes, a shape that the scan in place leaves to the
// item readers.
#define LINE_A "A,1,2,3,4,5,6,7"
#define LINE_B "B,11,12,13,14,15,16,17"

// Line ends separate items just as commas do, so a record with too many or too few items shifts
// the ones after it. In "empty line between records" the empty line becomes the symbol "", B is
// read as the number 0, and 11 to 16 fill the rest. The 17 left over becomes the symbol of a third
// record, whose first number runs past the end. With "seven items", B becomes the seventh number,
// 0, and the record that starts at 11 lacks its last number.
TEST(ReadQuoteRecordTest, RecordsAndWhereTheReadingStops) {
  const struct {
    const char* name;
    std::string_view in;
    std::vector<Quote> want;
    // An empty value means that the loop must end by finding the end of the data, with no error
    // raised.
    std::optional<ErrorCode> error;
  } kCases[] = {
      {"empty file", "", {}, {}},
      {"byte 26 alone", SUB LINE_A CRLF, {}, {}},
      {"CR LF after the last record", LINE_A CRLF LINE_B CRLF, {kA, kB}, {}},
      {"last line without line end", LINE_A CRLF LINE_B, {kA, kB}, {}},
      {"CR LF then byte 26", LINE_A CRLF SUB, {kA}, {}},
      {"byte 26 right after the last number", LINE_A SUB "junk" CRLF, {kA}, {}},
      {"empty last line", LINE_A CRLF CRLF, {kA}, ErrorCode::kInputPastEnd},
      {"blanks after the last record", LINE_A CRLF "   ", {kA}, ErrorCode::kInputPastEnd},
      {"empty line between records shifts them",
       LINE_A CRLF CRLF LINE_B CRLF,
       {kA, {"", {0, 11, 12, 13, 14, 15, 16}}},
       ErrorCode::kInputPastEnd},
      {"nine items",
       "A,1,2,3,4,5,6,7,X" CRLF LINE_B CRLF,
       {kA, {"X", {0, 11, 12, 13, 14, 15, 16}}},
       ErrorCode::kInputPastEnd},
      {"seven items",
       "A,1,2,3,4,5,6" CRLF LINE_B CRLF,
       {{"A", {1, 2, 3, 4, 5, 6, 0}}},
       ErrorCode::kInputPastEnd},
      {"byte 26 in the middle of a record",
       "A,1,2,3" SUB "4,5,6,7" CRLF,
       {},
       ErrorCode::kInputPastEnd},
      {"lone CR ends lines", LINE_A CR LINE_B CR, {kA, kB}, {}},
      {"quoted symbol holds a comma",
       "\"A,B\",1,2,3,4,5,6,7" CRLF,
       {{"A,B", {1, 2, 3, 4, 5, 6, 7}}},
       {}},
      {"blanks between items", "  \"A\"  ,  1 ,2  3,4 , 5,6 ,7  " CRLF, {kA}, {}},
      {"blanks before the comma of a symbol",
       "ABC   ,1,2,3,4,5,6,7" CRLF,
       {{"ABC", {1, 2, 3, 4, 5, 6, 7}}},
       {}},
      {"quoted symbol then a blank, not a comma", "\"A\" 1,2,3,4,5,6,7" CRLF, {kA}, {}},
      // LF alone is a line end, so files from this platform split cleanly.
      {"LF-only lines", LINE_A LF LINE_B LF, {kA, kB}, {}},
      {"LF-only lines, last without line end", LINE_A LF LINE_B, {kA, kB}, {}},
      {"LF-only lines then byte 26", LINE_A LF SUB, {kA}, {}},
      {"LF after a quoted symbol", "\"A\"" LF "1,2,3,4,5,6,7" LF, {kA}, {}},
      {"LF after blanks after a number", "A,1,2,3,4,5,6,7  " LF LINE_B LF, {kA, kB}, {}},
      {"empty LF line shifts the records",
       LINE_A LF LF LINE_B LF,
       {kA, {"", {0, 11, 12, 13, 14, 15, 16}}},
       ErrorCode::kInputPastEnd},
      // An LF takes no CR after it: LF CR LF is a line end and an empty line.
      {"LF then CR LF is an empty line",
       LINE_A LF CRLF LINE_B CRLF,
       {kA, {"", {0, 11, 12, 13, 14, 15, 16}}},
       ErrorCode::kInputPastEnd},
      {"NUL bytes never enter an item",
       "\"A\0B\",1\0"
       "2,3,4,5,6,7,8" CRLF "C\0D,1,2,3,4,5,6,7" CRLF ""sv,
       {{"AB", {12, 3, 4, 5, 6, 7, 8}}, {"CD", {1, 2, 3, 4, 5, 6, 7}}},
       {}},
  };
  for (const auto& c : kCases) {
    // At one byte a read, a CR and its LF arrive in separate reads; at three, the cuts fall at
    // other places. At 4096 each of these inputs fits in a single read.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(std::string(c.name) + ", chunk " + std::to_string(chunk));
      const Outcome got = ReadQuotes(c.in, chunk);
      EXPECT_EQ(c.want, got.records);
      EXPECT_EQ(c.error, got.error);
    }
  }
}

// A quote opens quoted text only as the first byte after blanks; after a tab it is an ordinary
// character of unquoted text. Trailing blanks are cut from unquoted text but a tab stops the
// cutting, so "A B", blank, tab, two blanks keeps the blank and the tab. Bytes right after a
// closing quote begin the next item, so "A"BC gives A and then BC.
TEST(ReadTextItemTest, QuotedAndUnquotedText) {
  const struct {
    const char* name;
    std::string_view in;
    std::vector<std::string> want;  // the items read until the data ends
  } kCases[] = {
      {"unquoted", "ABC,DEF" CRLF, {"ABC", "DEF"}},
      {"leading blanks and tabs go, trailing blanks go", " \t \tA B \t  ,C" CRLF, {"A B \t", "C"}},
      {"inner quote stays in unquoted text", "A\"B\",C", {"A\"B\"", "C"}},
      {"tab before a quote makes it unquoted", "\t\"A\",B", {"\"A\"", "B"}},
      {"quoted keeps commas, blanks and line ends",
       "\" A, B" CRLF "C \",D",
       {" A, B" CRLF "C ", "D"}},
      {"quoted then other bytes: left for the next item", "\"A\"BC,D", {"A", "BC", "D"}},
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

// The check may look ahead but must not consume, since the reading loops call it before each item.
// Byte 26 counts as the end of the data even with more bytes behind it, so the Y here is not
// reached.
TEST(AtEndOfDataTest, ConsumesNothingAndStaysTrueAtByte26) {
  InputFile in = Input("  X" SUB "Y");
  EXPECT_FALSE(AtEndOfData(in));
  EXPECT_FALSE(AtEndOfData(in));
  EXPECT_EQ("X", ReadTextItem(in));  // the blanks were still there
  EXPECT_TRUE(AtEndOfData(in));
  EXPECT_TRUE(AtEndOfData(in));
  // SUB[0] is the first character of the literal. Its value is below 128, so the comparison does
  // not depend on whether char is signed.
  EXPECT_EQ(SUB[0], in.Peek());  // the byte 26 stays unread
}

// want lists the values read before the data ends or the error is raised, so a failing case can
// still expect some numbers. "1,   " gives 1 and then fails, because the blanks left over are not
// the end of the data.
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
  // got is filled through a reference, so the numbers read before an error are still compared
  // below.
  const std::optional<ErrorCode> error = RunAndCatch([&] {
    while (!AtEndOfData(in)) got.push_back(ReadNumberItem(in));
  });
  // Float equality treats 0 and -0 as the same, so a case such as the lone minus does not settle
  // the sign of its zero.
  EXPECT_EQ(c.want, got);
  EXPECT_EQ(c.error, error);
}

// A field that does not begin with a number reads as 0 and is consumed, so the loop goes on to the
// next one. Blanks end a field, and a comma after them belongs to the same separator: "1  ,234" is
// two numbers, not three. A tab is dropped inside a field, so 1, tab, 234 is 1234. In "1 x,2" the
// blank ends the 1, the x gives 0, and 2 follows.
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
      {"quoted number reads 0 and the quote is in the field", "\"5\",6" CRLF, {0.0f, 6.0f}, {}},
      {"NUL dropped",
       "1\0"
       "2" CRLF ""sv,
       {12.0f},
       {}},
      {"LF ends a field", "1" LF "2" LF, {1.0f, 2.0f}, {}},
      {"CR without LF ends a field", "1" CR "2", {1.0f, 2.0f}, {}},
      {"byte 26 ends a field", "12" SUB "34", {12.0f}, {}},
      {"only blanks left", "1,   ", {1.0f}, ErrorCode::kInputPastEnd},
      {"blank-ended field leaves a letter for the next item", "1 x,2", {1.0f, 0.0f, 2.0f}, {}},
      {"long run of leading zeros",
       "0000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000101.5" CRLF,
       {101.5f},
       {}},
      {"long field counts in full",
       "1000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000" CRLF,
       {},
       ErrorCode::kOverflow},
  };
  for (const auto& c : kCases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
      CheckNumbers(c, chunk);
    }
  }
}

// The error must carry the place of the call in this test, not a place inside the reader. The
// expected line is the assignment's own line plus one, so the call has to stay directly below the
// assignment: even a comment between the two would make the test fail.
TEST(ReadNumberItemTest, RaisesFromTheCallersLine) {
  InputFile in = Input("   ");
  std::uint32_t line = 0;
  try {
    // The place of the call on the next line.
    line = SourcePlace::current().line() + 1;
    ReadNumberItem(in);
    FAIL() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(ErrorCode::kInputPastEnd, e.code());
    EXPECT_EQ(line, e.place().line());
  }
}

// The third number raises the error while the record is being read, yet the place reported must be
// that of the ReadQuoteRecord call. As in the test before, nothing may come between the assignment
// to line and the call.
TEST(ReadQuoteRecordTest, RaisesFromTheCallersLine) {
  InputFile in = Input("A,1,2,5.5%" CRLF);
  QuoteRecord record;
  std::uint32_t line = 0;
  try {
    // The place of the call on the next line.
    line = SourcePlace::current().line() + 1;
    ReadQuoteRecord(in, record);
    FAIL() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(ErrorCode::kTypeMismatch, e.code());
    EXPECT_EQ(line, e.place().line());
  }
}

// The file system belongs to the fixture, so a test can write a file, close it, and then look at
// its contents or open it again under the same name.
class SymbolRecordTest : public ::testing::Test {
 protected:
  OutputFile Create(std::string_view name) {
    auto opened = fs_.Open(name, common::OpenMode::kCreate);
    // EXPECT is used because ASSERT returns without a value, which a function that returns an
    // OutputFile cannot do.
    EXPECT_TRUE(opened.ok());
    return OutputFile(std::move(opened.value));
  }
  testing_support::FakeFileSystem fs_;
};

// No file texts are passed, so the values themselves are formatted, to at most seven digits.
// 1234567 still fits as it stands, while 12345678 needs eight digits and becomes 1.234568E+07.
// 1234567.5 rounds to 1234568, which again has seven.
TEST_F(SymbolRecordTest, WritesTheValuesInFileFormWithCommasAndCrLf) {
  OutputFile out = Create("abc.asc");
  WriteSymbolRecord(out, {930301, 101.5f, 0.25f, -3, 1234567, 12345678, 0.0001f});
  WriteSymbolRecord(out, {0, -0.5f, 3.4e38f, 1e7f, 1.5e-7f, 0.1f, 1234567.5f});
  out.Close();
  EXPECT_EQ("930301,101.5,.25,-3,1234567,1.234568E+07,.0001" CRLF
            "0,-.5,3.4E+38,1E+07,1.5E-07,.1,1234568" CRLF,
            fs_.Contents("abc.asc"));
}

// Seven digits do not identify every single, so some values come back changed. 12345678 is written
// as 1.234568E+07 and read as 12345680, and a third comes back one step of its last bit lower. The
// expected values are exact and in hexadecimal, so the comparison allows no tolerance.
TEST_F(SymbolRecordTest, ReadBackGivesTheValuesRoundedToSevenDigits) {
  OutputFile out = Create("tr.asc");
  WriteSymbolRecord(out, {101.5f, 12345678, 0.0001f, -3, 0x1.fffffep+127f, 0x1p-149f, 1.0f / 3.0f});
  out.Close();
  auto opened = fs_.Open("tr.asc", common::OpenMode::kRead);
  ASSERT_TRUE(opened.ok());
  InputFile in(std::move(opened.value));
  const SymbolRecord want = {101.5f,           0x1.78c2ap+23f,  // 12345680
                             0x1.a36e2ep-14f,  -3.0f,
                             0x1.fffffap+127f,                   // 3.402823E+38
                             0x1p-149f,        0x1.555554p-2f};  // .3333333
  EXPECT_EQ(want, ReadSymbolRecord(in));
  // This holds only if the reading also took the line end; a CR LF left behind would count as one
  // more, empty, item.
  EXPECT_TRUE(AtEndOfData(in));
}

// ---------------------------------------------------------------------------
// The echo in print zones (PrintItems, NextPrintZone).

using common::Screen;

// A row of 80 columns, blank but for the texts placed at their columns
// (from 1).
std::string Row(std::vector<std::pair<int, std::string>> placed) {
  // The text replaces as many blanks as it has characters, so the row stays 80 wide. A text must
  // end by column 80, or the row would grow and could not match a screen row.
  std::string row(common::kColumns, ' ');
  for (const auto& [column, text] : placed) row.replace(column - 1, text.size(), text);
  return row;
}

// Zones start at columns 1, 15, 29, 43 and 57. A number is written with a blank or a minus in
// front and a blank behind, so 12345678 takes 14 columns, 29 to 42. That leaves the cursor at 43,
// already the start of a zone, and the next item goes on to 57. The item after that one starts a
// new row.
TEST(PrintItemsTest, TwoLinesInPrintZones) {
  Screen screen;
  const PrintItem items[] = {"ABC", 930301.0f,  12345678.0f, 0.25f,
                             -3.0f, 1234567.0f, 101.5f,      0.0001f};
  PrintItems(screen, items);
  EXPECT_EQ(Row({{1, "ABC"}, {15, " 930301 "}, {29, " 1.234568E+07 "}, {57, " .25 "}}),
            screen.RowText(1));
  EXPECT_EQ(Row({{1, "-3 "}, {15, " 1234567 "}, {29, " 101.5 "}, {43, " .0001 "}}),
            screen.RowText(2));
  EXPECT_EQ(Row({}), screen.RowText(3));
  EXPECT_EQ(3, screen.row());
  EXPECT_EQ(1, screen.column());
}

// The echo of a record by the update of the symbol files: an item that ends
// exactly on a zone boundary (column 28) skips the zone at column 29.
TEST(PrintItemsTest, EchoOfAnUpdatedRecord) {
  Screen screen;
  screen.SetPosition(10, 1);
  const PrintItem items[] = {"ABC", 930301.0f,  101.5f,      0.25f,
                             -3.0f, 1234567.0f, 12345678.0f, 0.0001f};
  PrintItems(screen, items);
  EXPECT_EQ(Row({{1, "ABC"}, {15, " 930301 "}, {29, " 101.5 "}, {43, " .25 "}, {57, "-3 "}}),
            screen.RowText(10));
  EXPECT_EQ(Row({{1, " 1234567 "}, {15, " 1.234568E+07 "}, {43, " .0001 "}}), screen.RowText(11));
  EXPECT_EQ(12, screen.row());
  EXPECT_EQ(1, screen.column());
}

// An item moves to a new row when it is longer than what is left of the current one. From column
// 15 there are 66 columns left: the item of 68 characters moves to row 2, and the one of 66 stays
// and ends in column 80. In that last case the closing line end leads to row 2, not to row 3.
TEST(PrintItemsTest, ZoneRules) {
  const struct {
    const char* name;
    std::vector<PrintItem> items;
    std::string row1;
    std::string row2;
    int end_row;
  } kCases[] = {
      {"the sixth zone is never used",
       {"a", "b", "c", "d", "e", "f"},
       Row({{1, "a"}, {15, "b"}, {29, "c"}, {43, "d"}, {57, "e"}}),
       Row({{1, "f"}}),
       3},
      {"an item of 14 fills its zone and skips the next",
       {"ABCDEFGHIJKLMN", "x"},
       Row({{1, "ABCDEFGHIJKLMN"}, {29, "x"}}),
       Row({}),
       2},
      {"an item of 13 leaves one blank",
       {"ABCDEFGHIJKLM", "x"},
       Row({{1, "ABCDEFGHIJKLM"}, {15, "x"}}),
       Row({}),
       2},
      {"an empty item still takes a zone", {"", "x"}, Row({{15, "x"}}), Row({}), 2},
      {"an item longer than the rest of the row starts a new line",
       {"A", std::string_view("0123456789012345678901234567890123456789"
                              "0123456789012345678901234567")},
       Row({{1, "A"}}),
       Row({{1,
             "0123456789012345678901234567890123456789"
             "0123456789012345678901234567"}}),
       3},
      {"an item that just fits stays on the row",
       {"A", std::string_view("0123456789012345678901234567890123456789"
                              "01234567890123456789012345")},
       Row({{1, "A"},
            {15,
             "0123456789012345678901234567890123456789"
             "01234567890123456789012345"}}),
       Row({}),
       2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    PrintItems(screen, c.items);
    EXPECT_EQ(c.row1, screen.RowText(1));
    EXPECT_EQ(c.row2, screen.RowText(2));
    EXPECT_EQ(c.end_row, screen.row());
    EXPECT_EQ(1, screen.column());
  }
}

// Fourteen characters from column 67 fill the row exactly. The move to the next zone and the full
// row must together make one line end, so Z lands on row 6 and not on row 7. The second half
// checks the same for the line end after the last item.
TEST(PrintItemsTest, ItemEndingInColumn80MakesOneLineEndOnly) {
  Screen screen;
  screen.SetPosition(5, 67);
  const PrintItem items[] = {"ABCDEFGHIJKLMN", "Z"};
  PrintItems(screen, items);
  EXPECT_EQ(Row({{67, "ABCDEFGHIJKLMN"}}), screen.RowText(5));
  EXPECT_EQ(Row({{1, "Z"}}), screen.RowText(6));
  EXPECT_EQ(7, screen.row());

  screen.SetPosition(9, 67);
  const PrintItem last[] = {"ABCDEFGHIJKLMN"};
  PrintItems(screen, last);
  EXPECT_EQ(10, screen.row());
  EXPECT_EQ(1, screen.column());
  EXPECT_EQ(Row({}), screen.RowText(10));
}

// An item that no row can hold is not moved to a new line when it already starts in column 1, as
// that would leave an empty row above it.
TEST(PrintItemsTest, ItemLongerThanARowAtColumn1Wraps) {
  Screen screen;
  const std::string long_text(90, 'x');
  const PrintItem items[] = {std::string_view(long_text), "y"};
  PrintItems(screen, items);
  EXPECT_EQ(std::string(80, 'x'), screen.RowText(1));
  // Ten characters on row 2 end at column 10; the next zone is at 15.
  EXPECT_EQ(Row({{1, std::string(10, 'x')}, {15, "y"}}), screen.RowText(2));
}

// The items take two rows and start on row 24, the last one that scrolls. The line end between the
// rows moves the first to 23, and the closing line end moves it to 22 and the second to 23. Row 25
// takes no part in this.
TEST(PrintItemsTest, ScrollsAtTheFootAndLeavesRow25) {
  Screen screen;
  screen.SetPosition(25, 1);
  screen.Write("status");
  screen.SetPosition(1, 1);
  screen.Write("top");
  screen.SetPosition(24, 1);
  const PrintItem items[] = {"ABC", 930301.0f,  12345678.0f, 0.25f,
                             -3.0f, 1234567.0f, 101.5f,      0.0001f};
  PrintItems(screen, items);
  EXPECT_EQ(Row({{1, "ABC"}, {15, " 930301 "}, {29, " 1.234568E+07 "}, {57, " .25 "}}),
            screen.RowText(22));
  EXPECT_EQ(Row({{1, "-3 "}, {15, " 1234567 "}, {29, " 101.5 "}, {43, " .0001 "}}),
            screen.RowText(23));
  EXPECT_EQ(Row({}), screen.RowText(24));
  EXPECT_EQ(Row({{1, "status"}}), screen.RowText(25));
  EXPECT_EQ(Row({}), screen.RowText(1));  // "top" scrolled away
  EXPECT_EQ(24, screen.row());
  EXPECT_EQ(1, screen.column());
}

TEST(PrintItemsTest, TextBytesAreWrittenAsCharacters) {
  Screen screen;
  // The length is given because the text ends in a NUL, which a view made from the bare literal
  // would leave out.
  const PrintItem items[] = {std::string_view("\x1a\xb3\r\n\x00", 5)};
  PrintItems(screen, items);
  EXPECT_EQ(0x1a, screen.at(1, 1).ch);
  // The CR and LF fill cells like other characters and do not move the cursor to another line. The
  // row checked at the end comes from the line end after the last item.
  EXPECT_EQ(0xb3, screen.at(1, 2).ch);
  EXPECT_EQ('\r', screen.at(1, 3).ch);
  EXPECT_EQ('\n', screen.at(1, 4).ch);
  EXPECT_EQ(0, screen.at(1, 5).ch);
  EXPECT_EQ(2, screen.row());
}

// A number item, or one given by its file text, is written as a text item
// of its screen text is, from any
// column, the pending one past column 80 too: within the row, reaching
// column 80, or too long for the rest of the row.
TEST(PrintItemsTest, NumbersAsTheirTextsFromEveryColumn) {
  const std::vector<PrintItem> kLists[] = {
      {930301.0f, 12345678.0f, -3.0f, 1234567.0f, 101.5f, 0.0001f},
      {12345678.0f, -1.5e-20f, 12345678.0f, 0.0f, -12345678.0f},
      {930301.0f, "x", "y", -3.0f},
  };
  for (const auto& numbers : kLists) {
    std::vector<std::string> texts;
    for (const PrintItem& item : numbers) {
      const auto* number = std::get_if<float>(&item);
      texts.push_back(number != nullptr ? FormatNumber(*number, NumberForm::kScreen)
                                        : std::string(std::get<std::string_view>(item)));
    }
    // These items view the strings in texts, so they are made after the last push_back; growth of
    // the vector could move the strings and leave the views dangling.
    const std::vector<PrintItem> as_texts(texts.begin(), texts.end());
    // And as numbers given by their file texts.
    std::vector<std::string> file_texts;
    for (const PrintItem& item : numbers) {
      const auto* number = std::get_if<float>(&item);
      // Text items get an empty entry so that file_texts[i] goes on matching numbers[i] in the
      // loop below.
      file_texts.push_back(number != nullptr ? FormatNumber(*number, NumberForm::kFile) : "");
    }
    std::vector<PrintItem> by_file_texts = numbers;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (std::holds_alternative<float>(numbers[i])) by_file_texts[i] = NumberText{file_texts[i]};
    }
    // The turn past the last column stands for a cursor that has just filled column 80 and has not
    // yet moved on. That state cannot be set by position, so start writes one character in column
    // 80. All turns begin on row 24, so line ends scroll the screen as well.
    for (int column = 1; column <= common::kColumns + 1; ++column) {
      SCOPED_TRACE(testing::Message() << texts[0] << "... from column " << column);
      const auto start = [column](Screen& screen) {
        screen.SetPosition(24, std::min(column, common::kColumns));
        if (column > common::kColumns) screen.Write("p");  // pending past the row
      };
      Screen expected;
      start(expected);
      PrintItems(expected, as_texts);
      Screen plain;
      start(plain);
      PrintItems(plain, numbers);
      // All rows are compared, not just the last ones, because a different number of line ends
      // would scroll the text to other rows.
      for (int r = 1; r <= common::kRows; ++r) ASSERT_EQ(expected.RowText(r), plain.RowText(r));
      ASSERT_EQ(expected.row(), plain.row());
      ASSERT_EQ(expected.column(), plain.column());
      Screen copied;
      start(copied);
      PrintItems(copied, by_file_texts);
      for (int r = 1; r <= common::kRows; ++r) ASSERT_EQ(expected.RowText(r), copied.RowText(r));
      ASSERT_EQ(expected.column(), copied.column());
    }
  }
}

// From the start of a zone the move goes to the following zone, so 15 leads to 29. From 57 on it
// goes to a new line, because a zone at 71 would have just 10 of its 14 columns.
TEST(NextPrintZoneTest, FromEachKindOfColumn) {
  const struct {
    int from;  // screen column
    int row;
    int column;
  } kCases[] = {
      {1, 1, 15},  {2, 1, 15}, {14, 1, 15}, {15, 1, 29}, {43, 1, 57},
      {44, 1, 57}, {57, 2, 1}, {58, 2, 1},  {80, 2, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.from);
    Screen screen;
    screen.SetPosition(1, c.from);
    NextPrintZone(screen);
    EXPECT_EQ(c.row, screen.row());
    EXPECT_EQ(c.column, screen.column());
  }
}

// ---------------------------------------------------------------------------
// ReadQuoteRecord reads the common record shape straight from the buffer and
// hands everything else to the item readers. The two ways must agree on any
// bytes: the same records, and the same failure at the same record.

namespace record_paths {
// Within record_paths this type hides the Outcome declared earlier, which holds Quotes. Records
// are kept as text so that one comparison covers the readings by value and by file text.
struct Outcome {
  std::vector<std::string> records;  // symbol and the numbers' bits, as text
  std::optional<ErrorCode> failure;
  bool operator==(const Outcome&) const = default;
};

std::string Describe(std::string_view symbol, const std::array<float, 7>& numbers) {
  std::string text(symbol);
  // The bits are written, not the value, so 0 and -0 differ, as do neighbouring singles that would
  // print alike. 1.0, for instance, becomes |1065353216.
  for (float n : numbers) text += "|" + std::to_string(std::bit_cast<std::uint32_t>(n));
  return text;
}

// The caller's function reads one record and gives its text. If it throws, nothing is pushed, so
// two equal outcomes mean the same error after the same number of complete records.
template <typename ReadOne>
Outcome ReadAll(const std::string& bytes, ReadOne read_one) {
  InputFile in(std::make_unique<testing_support::MemoryFile>(bytes));
  Outcome outcome;
  outcome.failure = RunAndCatch([&] {
    while (!AtEndOfData(in)) outcome.records.push_back(read_one(in));
  });
  return outcome;
}

Outcome ByRecords(const std::string& bytes) {
  // One record object serves the whole input. Anything left in it from an earlier record would
  // then show as a difference from ByItems, which starts afresh for each record.
  QuoteRecord record;
  return ReadAll(bytes, [&](InputFile& in) {
    ReadQuoteRecord(in, record);
    return Describe(record.symbol, record.numbers);
  });
}

// Read for a writer that copies the file texts: each number as its file
// text where it has one, else as its value.
Outcome ByRecordsForACopyingWriter(const std::string& bytes) {
  QuoteRecord record;
  return ReadAll(bytes, [&](InputFile& in) {
    ReadQuoteRecord(in, record, RecordValues::kWithoutFileText);
    std::string text(record.symbol);
    // Where a file text is present it is used and the number beside it is not looked at, so this
    // outcome makes no claim about that number.
    for (std::size_t i = 0; i < 7; ++i) {
      text += record.file_texts[i].empty()
                  ? "|" + std::to_string(std::bit_cast<std::uint32_t>(record.numbers[i]))
                  : "|" + std::string(record.file_texts[i]);
    }
    return text;
  });
}

// The same from all values, each with a file text written by FormatNumber.
Outcome ByRecordsAsWritten(const std::string& bytes) {
  QuoteRecord record;
  return ReadAll(bytes, [&](InputFile& in) {
    ReadQuoteRecord(in, record);
    std::string text(record.symbol);
    for (std::size_t i = 0; i < 7; ++i) {
      // The branch is chosen as in ByRecordsForACopyingWriter, but the text comes from the value.
      // Equal outcomes therefore show that both ways of reading keep file texts for the same
      // fields, and that a kept text is what formatting would give: a field kept as 101.5 must
      // have a value that formats as 101.5.
      text += record.file_texts[i].empty()
                  ? "|" + std::to_string(std::bit_cast<std::uint32_t>(record.numbers[i]))
                  : "|" + FormatNumber(record.numbers[i], NumberForm::kFile);
    }
    return text;
  });
}

Outcome ByItems(const std::string& bytes) {
  return ReadAll(bytes, [](InputFile& in) {
    const std::string symbol = ReadTextItem(in);
    // The array starts without values, and the loop sets all seven before Describe reads them. An
    // error in between leaves the function first.
    std::array<float, 7> numbers;
    for (float& n : numbers) n = ReadNumberItem(in);
    return Describe(symbol, numbers);
  });
}

// Quote-file-like bytes: mostly well-formed records, with the pieces that
// make the general reader take over mixed in.
std::string RandomQuotes(std::mt19937& random, int records) {
  using namespace std::string_view_literals;
  // The sv suffix takes the length from the literal, so the entries with a NUL inside keep the
  // bytes after it.
  static const std::string_view kSymbols[] = {"\"ABC\""sv,  "\"A,B\""sv,  "ABC"sv, "\"\""sv,
                                              "\"X\0Y\""sv, "  \"Q\" "sv, "\0Z"sv};
  // Two of the fifteen entries, 1E39 and 5.5%, raise errors, so many inputs stop partway and the
  // failures get compared too. "1 2" reads as two numbers and shifts the items after it.
  static const std::string_view kNumbers[] = {
      "101.5"sv, "930301"sv, "-3"sv, ".25"sv,   "1E39"sv,   "5.5%"sv,  "&HFFFF"sv, "1 2"sv,
      "\t7"sv,   "12abc"sv,  ""sv,   "1.2.3"sv, "0.0001"sv, "\"9\""sv, "4\0"sv};
  // CR LF stands three times among the eight entries, which makes the usual line end the most
  // frequent one.
  static const std::string_view kEnds[] = {"\r\n"sv, "\r\n"sv,  "\r\n"sv,     "\r"sv,
                                           "\n"sv,   " \r\n"sv, "\r\n\r\n"sv, "\x1a"sv};
  // The table is taken by reference so that it stays an array and std::size can give its length.
  auto pick = [&](auto& table) { return std::string(table[random() % std::size(table)]); };
  std::string bytes;
  for (int r = 0; r < records; ++r) {
    bytes += pick(kSymbols);
    for (int i = 0; i < 7; ++i) bytes += "," + pick(kNumbers);
    bytes += pick(kEnds);
  }
  return bytes;
}

TEST(RecordPathsTest, RecordsAndItemsAgreeOnAnyQuoteBytes) {
  // The seed is fixed and the draws use the remainder instead of a library distribution, so the
  // inputs are the same on each run.
  std::mt19937 random(20261222);
  for (int trial = 0; trial < 3000; ++trial) {
    const std::string bytes = RandomQuotes(random, 1 + static_cast<int>(random() % 6));
    // The input is shown on failure with its control bytes as escapes, enough to rebuild the case.
    SCOPED_TRACE(testing::PrintToString(bytes));
    ASSERT_EQ(ByItems(bytes), ByRecords(bytes));
    ASSERT_EQ(ByRecordsAsWritten(bytes), ByRecordsForACopyingWriter(bytes));
  }
}

// Records that cross the input file's buffer end are read the general way.
TEST(RecordPathsTest, AgreeAcrossBufferRefills) {
  std::string bytes;
  // The records are 45 to 50 bytes long, more than 225,000 bytes in all. Their changing length
  // makes the buffer's end fall at different places within a record.
  for (int i = 0; i < 5000; ++i) {
    bytes += "\"S" + std::to_string(i % 37) + "\"," + std::to_string(930101 + i) +
             ",101.5,102.25,100.75,101.5," + std::to_string(i * 7) + ",678\r\n";
  }
  const Outcome records = ByRecords(bytes);
  // The count is checked on its own because two readings that both stopped early in the same way
  // would still be equal.
  EXPECT_EQ(5000u, records.records.size());
  EXPECT_EQ(ByItems(bytes), records);
  EXPECT_EQ(ByRecordsAsWritten(bytes), ByRecordsForACopyingWriter(bytes));
}

}  // namespace record_paths

}  // namespace
}  // namespace fixer

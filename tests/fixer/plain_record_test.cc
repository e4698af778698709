// The record reader's in-place path: which records it takes, and that the
// lines and echo texts made from them are the ones the item readers give. A
// record is taken in place when enough bytes follow it, else by the item
// readers; both ways are tried, and compared on random records.

#include "fixer/plain_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <random>
#include <string>

#include "fixer/files.h"
#include "fixer/number_text.h"
#include "fixer/record_text.h"
#include "tests/support/fake_file_system.h"

namespace fixer {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// What follows the record under test: one record, too few bytes for the
// scan in place (the general reader takes the record), or enough of them.
const std::string kShortTail = "\"NEXT\",1,2,3,4,5,6,7\r\n";
const std::string kLongTail = kShortTail + kShortTail + kShortTail + kShortTail;
const std::string kTails[] = {kShortTail, kLongTail};

struct Split {
  testing_support::FakeFileSystem fs;
  Files files{fs};

  // Whether the scan in place takes `record` with `tail` after it.
  static bool Plain(const std::string& record, const std::string& tail) {
    const std::string bytes = record + tail;
    PlainQuoteRecord plain;
    std::size_t size = 0;
    return ScanPlainQuoteRecord(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), plain, size);
  }
  // The line as the split writes it: the record read, its values written
  // with the texts the reading kept.
  std::string SplitLine(const std::string& record, const std::string& tail) {
    fs.SetFile("data.out", record + tail);
    files.OpenInput("data.out");
    files.CreateOutput("out.asc");
    QuoteRecord read;
    ReadQuoteRecord(files.input(), read, RecordValues::kWithoutFileText);
    WriteSymbolRecord(files.output(), read.numbers, read.file_texts);
    files.CloseAll();
    return fs.Contents("out.asc").value_or("");
  }
};

TEST(PlainRecordTest, FieldsComeOutAsTheGeneralWriterWritesThem) {
  const struct {
    std::string_view field;
    std::string_view written;  // the field's text in the symbol file line
  } kCases[] = {
      {"1234567", "1234567"},           // 7 digits: copied
      {"101.625", "101.625"},           // copied
      {"-.5", "-.5"},                   // copied with its sign
      {"0", "0"},                       // the lone zero
      {"12345678", "1.234568E+07"},     // 8 digits: formatted
      {"123456749", "1.234568E+08"},    // rounded as a single, not as its text
      {"-0.00000000000001", "-1E-14"},  // 16 bytes after the sign
      {"0.12345678", ".1234568"},
      {"0.5", ".5"},                // leading zero
      {"-0", "0"},                  // negative zero
      {"100.50", "100.5"},          // trailing zero
      {"5.", "5"},                  // point without decimals
      {".000987", "9.869999E-04"},  // below .1: the single's own digits
      {".1", ".1"},
  };
  for (const std::string& tail : kTails) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.field) + " before " + std::to_string(tail.size()) + " bytes");
      Split split;
      const std::string record =
          "\"SYM\"," + std::string(c.field) + ",1,2,3,4,5,-6" + std::string(kCrLf);
      EXPECT_EQ(tail == kLongTail, Split::Plain(record, tail));
      EXPECT_EQ(std::string(c.written) + ",1,2,3,4,5,-6\r\n", split.SplitLine(record, tail));
    }
  }
}

TEST(PlainRecordTest, OtherRecordsAreLeftToTheGeneralReader) {
  const std::string_view kRecords[] = {
      "\"SYM\",12345678901234.567,1,2,3,4,5,6\r\n",    // a field of 17 bytes
      "\"SYM\",-0.12345678901234567,1,2,3,4,5,6\r\n",  // 17 after the sign
      "\"SYM\",1.2.3,1,2,3,4,5,6\r\n",                 // a second point
      "\"SYM\",1E5,1,2,3,4,5,6\r\n",                   // an exponent
      "\"SYM\", 5,1,2,3,4,5,6\r\n",                    // a blank
      "\"SYM\",,1,2,3,4,5,6\r\n",                      // an empty field
      "\"SYM\",1,2,3,4,5,6,7\n",                       // a lone LF
      "\"SYM\",1,2,3,4,5,6\r\n",                       // six fields
      "SYM,1,2,3,4,5,6,7\r\n",                         // the symbol unquoted
      "\"S\x1aM\",1,2,3,4,5,6,7\r\n",                  // a byte 26 in the symbol
      "\"SYM\",1,2,3,4,5,6,7,8\r\n",                   // eight fields
      "\"SYM\",-,1,2,3,4,5,6\r\n",                     // a sign alone
      "\"SYM\",-.,1,2,3,4,5,6\r\n",                    // a sign and a point
      "\"SYM\",1-2,1,2,3,4,5,6\r\n",                   // a sign inside
      "\"SYM\",1,2,3,4,5,6,\r\n",                      // the last field empty
      "\"SYM\",1,2,3,4,5,6,7\r\r\n",                   // CR CR LF
  };
  for (const std::string& tail : kTails) {
    for (const std::string_view record : kRecords) {
      SCOPED_TRACE(std::string(record) + " before " + std::to_string(tail.size()) + " bytes");
      EXPECT_FALSE(Split::Plain(std::string(record), tail));
    }
  }
}

TEST(PlainRecordTest, ScreenTextsHaveTheSignSlotAndABlank) {
  const struct {
    std::string_view field;
    std::string_view screen;
  } kCases[] = {{"101.625", " 101.625 "}, {"-.5", "-.5 "}, {"0.5", " .5 "}, {"-0", " 0 "}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.field));
    const std::string bytes = "\"SYM\"," + std::string(c.field) + ",1,2,3,4,5,6\r\n" + kLongTail;
    InputFile in(std::make_unique<testing_support::MemoryFile>(bytes));
    QuoteRecord record;
    ReadQuoteRecord(in, record);
    // As the echo of the split shows it: by its file text where it has one.
    const std::string_view file_text = record.file_texts[0];
    const PrintItem items[] = {file_text.empty() ? PrintItem(record.numbers[0])
                                                 : PrintItem(NumberText{file_text})};
    common::Screen screen;
    PrintItems(screen, items);
    EXPECT_EQ(std::string(c.screen) + std::string(common::kColumns - c.screen.size(), ' '),
              screen.RowText(1));
  }
}

// Records made of the bytes that decide the scans, mostly plain or nearly.
std::string RandomRecord(std::mt19937& random) {
  static const std::string_view kSymbols[] = {"\"ABC\",", "\"\",",    "\"A\0B\",",
                                              "ABC,",     "\"A,B\",", "\"ABCDEFGHIJKLMNOPQRST\",",
                                              "\"ABC\" ,"};
  static const char kDigits[] = "0001123599";
  static const char kFieldBytes[] = "0159.-";
  static const char kOddBytes[] = " E\r\n\"\x1a+";
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  auto pick = [&](std::string_view from) { return from[below(from.size())]; };
  std::string record(kSymbols[below(4) == 0 ? below(std::size(kSymbols)) : 0]);
  const std::size_t fields = below(8) == 0 ? 6 + below(3) : 7;
  for (std::size_t i = 0; i < fields; ++i) {
    if (i > 0) record += below(100) == 0 ? pick(kOddBytes) : ',';
    std::string field;
    if (below(8) == 0) {
      // Any mix of the field's bytes, a point or sign anywhere.
      for (std::size_t size = below(11); size > 0; --size) field += pick(kFieldBytes);
    } else {
      // Now and then over the longest plain field.
      const std::size_t most = below(16) == 0 ? 18 : below(4) == 0 ? 9 : 5;
      for (std::size_t size = 1 + below(most); size > 0; --size) {
        field += pick(kDigits);
      }
      if (below(2) == 0) field.insert(below(field.size() + 1), ".");
      if (below(4) == 0) field.insert(0, "-");
    }
    if (below(150) == 0) field.insert(below(field.size() + 1), 1, pick(kOddBytes));
    record += field;
  }
  record += below(60) == 0 ? (below(2) == 0 ? "\r" : "\n") : "\r\n";
  return record;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every record the scan takes in place reads as the general reader reads
// it: the same symbol, the same values, and the same bytes consumed.
TEST(PlainRecordTest, TheScanInPlaceAgreesWithTheGeneralReader) {
  std::mt19937 random(20261223);
  int taken = 0;
  for (int n = 0; n < 300000; ++n) {
    const std::string record = RandomRecord(random);
    const std::string bytes = record + kLongTail;
    PlainQuoteRecord plain;
    std::size_t size = 0;
    if (!ScanPlainQuoteRecord(Bytes(bytes), plain, size)) continue;
    ++taken;
    InputFile in(std::make_unique<testing_support::MemoryFile>(bytes));
    // The record as its items, which the scan does not read.
    QuoteRecord general;
    general.symbol_text = ReadTextItem(in);
    general.symbol = general.symbol_text;
    for (float& number : general.numbers) number = ReadNumberItem(in);
    ASSERT_EQ(general.symbol, plain.symbol) << record;
    ASSERT_EQ(record.size(), size) << record;
    ASSERT_EQ(ReadTextItem(in), "NEXT") << record;
    for (std::size_t i = 0; i < 7; ++i) {
      const PlainField& field = plain.numbers[i];
      const std::string_view text = field.text;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(general.numbers[i]),
                std::bit_cast<std::uint32_t>(ParseNumber(text).value))
          << record << " field " << i;
      // A field copied as it stands, or after the zero of "0.", is the
      // text of its value, and the scan's marks are the written-form
      // rule's, field by field.
      const bool zero_first = text.starts_with("0.") && text.size() <= 8;
      const std::string_view written = text.substr(zero_first ? 1 : 0);
      ASSERT_EQ(IsWrittenForm(written), field.written_form) << record << " field " << i;
      if (field.written_form) {
        ASSERT_EQ(zero_first, ZeroFirst(field)) << record << " field " << i;
        ASSERT_EQ(FormatNumber(general.numbers[i], NumberForm::kFile), written);
      }
    }
  }
  // Most records are plain; the comparison must not pass by taking none.
  EXPECT_GT(taken, 50000);
}

}  // namespace
}  // namespace fixer

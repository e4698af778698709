// The split's in-place path: which records it takes, and that the lines and
// echo texts it makes are the ones the general reader and writer make.

#include <gtest/gtest.h>

#include <string>

#include "fixer/files.h"
#include "fixer/number_text.h"
#include "fixer/plain_number.h"
#include "fixer/record_text.h"
#include "tests/support/fake_file_system.h"

namespace fixer {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// A record after the one under test, so that the lookahead of its last
// field lies inside the buffered bytes.
constexpr std::string_view kNextRecord = "\"NEXT\",1,2,3,4,5,6,7\r\n";

struct Split {
  testing_support::FakeFileSystem fs;
  Files files{fs};
  NumberTexts texts{NumberForm::kFile};

  // Reads `record` plainly when it is plain and writes its fields in their
  // order as a symbol file line; the line, or nothing.
  std::optional<std::string> PlainLine(const std::string& record) {
    fs.SetFile("data.out", record + std::string(kNextRecord));
    files.OpenInput("data.out");
    files.CreateOutput("out.asc");
    PlainQuoteRecord plain;
    if (!ReadPlainQuoteRecord(files.input(), plain)) return std::nullopt;
    const auto& n = plain.numbers;
    WritePlainSymbolRecord(files.output(), {&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6]},
                           texts);
    files.CloseAll();
    return fs.Contents("out.asc");
  }
};

TEST(PlainRecordTest, FieldsComeOutAsTheGeneralWriterWritesThem) {
  const struct {
    std::string_view field;
    std::string_view written;  // the field's text in the symbol file line
  } kCases[] = {
      {"1234567", "1234567"},            // 7 digits: copied
      {"101.625", "101.625"},            // copied
      {"-.5", "-.5"},                    // copied with its sign
      {"0", "0"},                        // the lone zero
      {"12345678", "1.234568E+07"},      // 8 digits: formatted
      {"0.5", ".5"},                     // leading zero
      {"-0", "0"},                       // negative zero
      {"100.50", "100.5"},               // trailing zero
      {"5.", "5"},                       // point without decimals
      {".000987", "9.869999E-04"},       // below .1: the single's own digits
      {".1", ".1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.field));
    Split split;
    const std::string record =
        "\"SYM\"," + std::string(c.field) + ",1,2,3,4,5,-6" + std::string(kCrLf);
    const std::optional<std::string> line = split.PlainLine(record);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(std::string(c.written) + ",1,2,3,4,5,-6\r\n", *line);
  }
}

TEST(PlainRecordTest, OtherRecordsAreLeftToTheGeneralReader) {
  const std::string_view kRecords[] = {
      "\"SYM\",123456.78,1,2,3,4,5,6\r\n",  // a field of 9 bytes
      "\"SYM\",1.2.3,1,2,3,4,5,6\r\n",      // a second point
      "\"SYM\",1E5,1,2,3,4,5,6\r\n",        // an exponent
      "\"SYM\", 5,1,2,3,4,5,6\r\n",         // a blank
      "\"SYM\",,1,2,3,4,5,6\r\n",           // an empty field
      "\"SYM\",1,2,3,4,5,6,7\n",            // a lone LF
      "\"SYM\",1,2,3,4,5,6\r\n",            // six fields
      "SYM,1,2,3,4,5,6,7\r\n",              // the symbol unquoted
      "\"S\x1aM\",1,2,3,4,5,6,7\r\n",       // a byte 26 in the symbol
  };
  for (const std::string_view record : kRecords) {
    SCOPED_TRACE(std::string(record));
    Split split;
    EXPECT_FALSE(split.PlainLine(std::string(record)).has_value());
    // Nothing was consumed: the general reader starts at the record.
    EXPECT_EQ(static_cast<std::uint8_t>(record[0]), split.files.input().Peek());
  }
}

TEST(PlainRecordTest, ScreenTextsHaveTheSignSlotAndABlank) {
  const struct {
    std::string_view field;
    std::string_view screen;
  } kCases[] = {
      {"101.625", " 101.625 "}, {"-.5", "-.5 "}, {"0.5", " .5 "}, {"-0", " 0 "}};
  NumberTexts texts(NumberForm::kScreen);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.field));
    const std::string bytes = std::string(c.field) + ",,,,,,,,,,";
    PlainField field;
    ASSERT_TRUE(ScanPlainNumber(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), field));
    char out[kNumberTextRoom];
    const char* end = WritePlainScreenText(out, field, texts);
    EXPECT_EQ(c.screen, std::string_view(out, static_cast<std::size_t>(end - out)));
  }
}

}  // namespace
}  // namespace fixer

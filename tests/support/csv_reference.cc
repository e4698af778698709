/*
 * Converts CSV text one byte at a time to give tests an expected result, and makes input for them.
 * ReferenceConvert calls ReadRecord until end_of_data is set; pos carries the place in the input
 * from one record to the next, while the quote flag starts afresh. Empty records are neither
 * written nor counted.
 */
#include "tests/support/csv_reference.h"

namespace quarlen_testing {

namespace {

struct Reader {
  std::string_view input;
  std::size_t pos = 0;
  bool end_of_data = false;

  // One record; end_of_data set when the input ended or a SUB came.
  std::string ReadRecord() {
    std::string record;
    bool in_quotes = false;
    for (;;) {
      if (pos == input.size()) {
        end_of_data = true;
        return record;
      }
      const auto byte = static_cast<unsigned char>(input[pos++]);
      switch (byte) {
        case 26:
          end_of_data = true;  // nothing after the SUB is read
          return record;
        // Quotes are dropped and only flip the flag: "a,b",c gives a,b then a tab and c.
        case 34: in_quotes = !in_quotes; break;
        case 44: record += in_quotes ? ',' : '\t'; break;
        case 13:
        case 10:
          // A line end closes the record even inside quotes. The LF of a CR LF pair meets the next
          // call's empty record and is skipped, as blank lines are.
          if (!record.empty()) return record;
          break;
        default: record += static_cast<char>(byte); break;
      }
    }
  }
};

}  // namespace

void PrintTo(const Converted& c, std::ostream* os) {
  *os << "{lines " << c.lines << ", \"";
  for (unsigned char ch : c.output) {
    if (ch >= 32 && ch < 127 && ch != '\\' && ch != '"') {
      *os << ch;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      *os << "\\x" << kHex[ch >> 4] << kHex[ch & 15];
    }
  }
  *os << "\"}";
}

Converted ReferenceConvert(std::string_view input) {
  Reader reader{input};
  Converted result;
  while (!reader.end_of_data) {
    const std::string record = reader.ReadRecord();
    // A record cut short by the end or by a SUB is still written.
    if (!record.empty()) {
      result.output += record;
      result.output += "\r\n";
      ++result.lines;
    }
  }
  return result;
}

std::string RecordsOfEveryLength(std::size_t at_least) {
  std::string input;
  for (int i = 0; input.size() < at_least; ++i) {
    // 3001 is prime, so the comma count takes each value from 0 to 3000 once in 3001 records: 0,
    // 37, 74 and so on, with 2997 at i = 81 followed by 33.
    input += "\"q" + std::string(static_cast<std::size_t>(i * 37 % 3001), ',') + "\",x" +
             std::to_string(i) + (i % 5 == 0 ? "\n" : "\r\n");
  }
  return input;
}

}  // namespace quarlen_testing

#include "fixer/failure_line.h"

#include <array>
#include <cstddef>
#include <span>

#include "common/end_of_data.h"
#include "fixer/fatal_report.h"
#include "fixer/number_text.h"

namespace fixer {
namespace {

constexpr char kQuote = '"';
// A record's text is kept up to this many bytes: far more than any record.
constexpr std::size_t kRecordLimit = 4096;
constexpr std::size_t kSymbolShown = 20;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\0'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool OnlyBlanksAndLineEnds(std::string_view text) {
  for (char c : text) {
    if (!IsBlank(c) && !IsLineEnd(c)) return false;
  }
  return true;
}

// The items the reader took from `text` before it met the end: each comma
// or line end outside quotes closes one, and a last one without either
// counts when it holds more than blanks.
int ItemsRead(std::string_view text) {
  int items = 0;
  bool quoted = false;
  bool open_item = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kQuote) {
      quoted = !quoted;
      open_item = true;
    } else if (quoted) {
      continue;
    } else if (c == ',' || IsLineEnd(c)) {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++items;
      open_item = false;
    } else if (!IsBlank(c)) {
      open_item = true;
    }
  }
  return items + (open_item ? 1 : 0);
}

// The first item of the record, as a symbol: printable ASCII only, so that
// no byte of the data can act on the terminal.
std::string SymbolOf(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  std::string_view item;
  if (at < text.size() && text[at] == kQuote) {
    const std::size_t end = text.find(kQuote, at + 1);
    item = text.substr(at + 1, end == std::string_view::npos ? end : end - at - 1);
  } else {
    item = text.substr(at, text.find_first_of(",\r\n", at) - at);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  }
  std::string shown;
  for (char c : item.substr(0, kSymbolShown)) {
    const auto byte = static_cast<std::uint8_t>(c);
    shown.push_back(byte >= 32 && byte < 127 ? c : '?');
  }
  if (item.size() > kSymbolShown) shown += "...";
  return shown;
}

std::string InputPastEndDetail(const FailurePlace& place, const RecordFacts& record) {
  if (OnlyBlanksAndLineEnds(record.text)) {
    if (place.record_start == 0) return "the file holds no record";
    return record.text.find_first_of("\r\n") != std::string::npos
               ? "an empty line after the last record"
               : "blanks after the last record";
  }
  const int items = ItemsRead(record.text);
  if (items <= 0 || items >= place.record_fields) return "the record is cut short";
  return "the record has " + std::to_string(items) + " of its " +
         std::to_string(place.record_fields) + " fields";
}

std::string BadFileNameDetail(const RecordFacts& record) {
  const std::string symbol = SymbolOf(record.text);
  if (!symbol.empty()) return "the symbol \"" + symbol + "\" cannot name a file";
  const std::size_t first = record.text.find_first_not_of(" \t");
  if (first != std::string::npos && IsLineEnd(record.text[first])) {
    return "an empty line where a record should start";
  }
  return "an empty symbol";
}

// The words in brackets after the message; empty when there are none.
std::string Detail(const FatalError& error, const FailurePlace& place, const RecordFacts& record,
                   bool input_redirected) {
  switch (error.code()) {
    case ErrorCode::kInputPastEnd:
      if (place.reading && place.record_fields > 0) return InputPastEndDetail(place, record);
      if (place.file.empty()) {
        return input_redirected ? "no menu choice left on standard input" : "the keyboard is gone";
      }
      return {};
    case ErrorCode::kOverflow:
      if (error.value()) {
        return "price " + FormatNumber(*error.value(), NumberForm::kFile) + " does not fit";
      }
      return place.reading ? "a number beyond the single-precision range" : std::string();
    case ErrorCode::kBadFileName:
      return place.reading && place.record_fields > 0 ? BadFileNameDetail(record) : std::string();
    case ErrorCode::kIllegalFunctionCall:
      return place.file.empty() ? "the command processor cannot be started" : std::string();
    default: return {};
  }
}

// Reads the file `file` from its start into `facts`: the line of the byte
// at `start` and the text from there. The bytes read, or nullopt when the
// file cannot be opened.
std::optional<std::uint64_t> ReadFacts(common::FileSystem& fs, std::string_view file,
                                       std::uint64_t start, std::size_t text_limit,
                                       RecordFacts& facts) {
  auto opened = fs.Open(file, common::OpenMode::kRead);
  if (!opened.ok()) return std::nullopt;
  common::File& in = *opened.value;
  std::array<std::byte, 64 * 1024> block;
  std::uint64_t offset = 0;
  bool after_cr = false;
  bool done = false;
  while (!done) {
    const auto got = in.Read(block);
    if (!got.ok() || got.value == 0) break;
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), got.value);
    for (std::size_t i = 0; i < bytes.size() && !done; ++i, ++offset) {
      const char c = bytes[i];
      if (offset < start) {
        // A line end is CR LF, a lone CR or a lone LF.
        if (c == '\r' || (c == '\n' && !after_cr)) ++facts.line;
        after_cr = c == '\r';
      } else if (c == static_cast<char>(common::kEndOfData) || facts.text.size() == text_limit) {
        done = true;
      } else {
        facts.text.push_back(c);
      }
    }
  }
  in.Close();
  return offset;
}

}  // namespace

std::string WithThousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string FormatFailureLine(const FatalError& error, const FailurePlace& place,
                              const RecordFacts& record, bool input_redirected) {
  if (error.code() == ErrorCode::kBreak) return {};
  std::string line = "fixer: ";
  if (!place.file.empty()) line += place.file + ": ";
  if (place.reading && place.record_fields > 0) {
    line += "line " + WithThousands(record.line) + ": ";
  }
  line += ErrorMessage(error.code());
  if (const std::string detail = Detail(error, place, record, input_redirected); !detail.empty()) {
    line += " (" + detail + ")";
  }
  return line + "\n";
}

RecordFacts ReadRecordFacts(common::FileSystem& fs, const FailurePlace& place) {
  RecordFacts facts;
  if (!ReadFacts(fs, place.file, place.record_start, kRecordLimit, facts)) return RecordFacts{};
  return facts;
}

std::optional<std::uint64_t> LineAt(common::FileSystem& fs, std::string_view file,
                                    std::uint64_t offset) {
  RecordFacts facts;
  // A file that no longer reaches the byte gives no line.
  const auto read = ReadFacts(fs, file, offset, 0, facts);
  if (!read || *read < offset) return std::nullopt;
  return facts.line;
}

std::string FailureLine(const FatalError& error, const FailurePlace& place, common::FileSystem& fs,
                        bool input_redirected) {
  RecordFacts record;
  if (place.reading && place.record_fields > 0 && error.code() != ErrorCode::kBreak) {
    record = ReadRecordFacts(fs, place);
  }
  return FormatFailureLine(error, place, record, input_redirected);
}

}  // namespace fixer

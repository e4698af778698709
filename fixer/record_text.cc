#include "fixer/record_text.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "fixer/field_file_text.h"
#include "fixer/number_text.h"
#include "fixer/plain_record.h"
#include "fixer/short_text_copy.h"

namespace fixer {
namespace {

constexpr int kEnd = -1;  // the data's end: no byte left, or a byte 26
constexpr int kNul = 0;
constexpr int kLf = 10;
constexpr int kCr = 13;
constexpr int kBlank = 32;
constexpr int kQuote = 34;
constexpr int kComma = 44;

// The bytes that stop a scan, by the kind of item being read. NUL stops
// every scan only to be dropped; the byte 26 stops every scan and is never
// consumed, so that once met it ends every later read as well.
enum StopClass : std::uint8_t {
  kStopsNumber = 1,
  kStopsText = 2,    // unquoted text
  kStopsQuoted = 4,  // quoted text
};

constexpr std::array<std::uint8_t, 256> kStops = [] {
  std::array<std::uint8_t, 256> stops{};
  for (int c : {kNul, int{kEndOfData}}) stops[c] = kStopsNumber | kStopsText | kStopsQuoted;
  for (int c : {kBlank, kComma, kCr, kLf}) stops[c] |= kStopsNumber;
  for (int c : {kComma, kCr, kLf}) stops[c] |= kStopsText;
  stops[kQuote] |= kStopsQuoted;
  return stops;
}();

// The count of leading bytes of `bytes` outside `stop`.
std::size_t Span(std::span<const std::uint8_t> bytes, StopClass stop) {
  std::size_t n = 0;
  while (n < bytes.size() && (kStops[bytes[n]] & stop) == 0) ++n;
  return n;
}

// The next byte of the data, or kEnd; consumes nothing.
int PeekData(InputFile& in, const SourcePlace& where) {
  const int c = in.Peek(where);
  return c == kEndOfData ? kEnd : c;
}

// Appends the bytes up to the next byte of `stop` to `out`, NUL bytes
// dropped, and consumes them. Gives that byte, not consumed, or kEnd.
int Collect(InputFile& in, StopClass stop, std::string& out, const SourcePlace& where) {
  for (;;) {
    const std::span<const std::uint8_t> bytes = in.Buffered(where);
    if (bytes.empty()) return kEnd;
    const std::size_t n = Span(bytes, stop);
    out.append(AsText(bytes.first(n)));
    in.Skip(n);
    if (n == bytes.size()) continue;
    if (bytes[n] != kNul) return bytes[n] == kEndOfData ? kEnd : bytes[n];
    in.Skip(1);
  }
}

// Skips blanks; gives the byte after them, not consumed, or kEnd.
int SkipBlanks(InputFile& in, const SourcePlace& where) {
  for (;;) {
    const std::span<const std::uint8_t> bytes = in.Buffered(where);
    if (bytes.empty()) return kEnd;
    std::size_t n = 0;
    while (n < bytes.size() && bytes[n] == kBlank) ++n;
    in.Skip(n);
    if (n < bytes.size()) return bytes[n] == kEndOfData ? kEnd : bytes[n];
  }
}

// Consumes one separator if one stands next: a comma or one line end. A line
// end is CR with the LF directly after it, a lone CR, or a lone LF; an LF
// takes nothing after it, so LF CR is two line ends (the CR ends an empty
// line). Any other byte is left for the next item.
void ConsumeSeparator(InputFile& in, const SourcePlace& where) {
  const int c = PeekData(in, where);
  if (c == kComma || c == kLf) {
    in.Skip(1);
  } else if (c == kCr) {
    in.Skip(1);
    if (PeekData(in, where) == kLf) in.Skip(1);
  }
}

// The first byte of an item, blanks skipped; only blanks left is error 62.
int StartItem(InputFile& in, const SourcePlace& where) {
  const int c = SkipBlanks(in, where);
  if (c == kEnd) Raise(ErrorCode::kInputPastEnd, where);
  return c;
}

void ReadQuotedText(InputFile& in, std::string& text, const SourcePlace& where) {
  in.Skip(1);  // the opening quote
  if (Collect(in, kStopsQuoted, text, where) == kQuote) in.Skip(1);
  SkipBlanks(in, where);
  ConsumeSeparator(in, where);
}

void ReadUnquotedText(InputFile& in, std::string& text, const SourcePlace& where) {
  Collect(in, kStopsText, text, where);
  // Leading tabs go as leading blanks do, in any mix; at the end only blanks
  // are trimmed, so a trailing tab stays.
  text.erase(0, std::min(text.find_first_not_of(" \t"), text.size()));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  ConsumeSeparator(in, where);
}

void ReadTextItemInto(InputFile& in, std::string& text, const SourcePlace& where) {
  text.clear();
  if (StartItem(in, where) == kQuote) {
    ReadQuotedText(in, text, where);
  } else {
    ReadUnquotedText(in, text, where);
  }
}

// Reads a number item; `field` holds the field when it cannot be parsed in
// place (it runs past the buffered bytes or holds NUL bytes). A field that
// begins with a double quote reads as 0, by the number syntax: it is
// counted in `quoted`.
float ReadNumber(InputFile& in, std::string& field, std::size_t& quoted, const SourcePlace& where) {
  if (StartItem(in, where) == kQuote) ++quoted;
  const std::span<const std::uint8_t> bytes = in.Buffered(where);
  const std::size_t n = Span(bytes, kStopsNumber);
  NumberParse parse;
  if (n < bytes.size() && bytes[n] != kNul) {
    parse = ParseNumber(AsText(bytes.first(n)), FieldKind::kFile);
    in.Skip(n);
  } else {
    field.clear();
    Collect(in, kStopsNumber, field, where);
    parse = ParseNumber(field, FieldKind::kFile);
  }
  SkipBlanks(in, where);
  ConsumeSeparator(in, where);
  if (parse.error) Raise(*parse.error, where);
  return parse.value;
}

}  // namespace

bool AtEndOfData(InputFile& in, SourcePlace where) { return PeekData(in, where) == kEnd; }

std::string ReadTextItem(InputFile& in, SourcePlace where) {
  std::string text;
  ReadTextItemInto(in, text, where);
  return text;
}

float ReadNumberItem(InputFile& in, SourcePlace where) {
  std::string field;
  std::size_t quoted = 0;
  return ReadNumber(in, field, quoted, where);
}

namespace {

// The common record in place: its items as the item readers read them, and
// the texts of the fields a writer may copy. False, with nothing consumed,
// for any other record.
bool ReadPlainQuoteRecord(InputFile& in, QuoteRecord& record, RecordValues values,
                          const SourcePlace& where) {
  PlainQuoteRecord& plain = record.plain;
  std::size_t size = 0;
  if (!ScanPlainQuoteRecord(in.Buffered(where), plain, size)) return false;
  // The texts are copied by their parts: the scan has just stored them part
  // by part, and a copy of a whole text would wait for both stores.
  record.symbol = std::string_view(plain.symbol.data(), plain.symbol.size());
  for (std::size_t i = 0; i < plain.numbers.size(); ++i) {
    const PlainField& field = plain.numbers[i];
    // A field with zeros too many ("0.25") holds its text in file form; a
    // long whole number's is written without reading its value.
    const std::size_t zero = ZeroFirst(field) ? 1 : 0;
    const std::string_view file_text =
        field.written_form ? std::string_view(field.text.data() + zero, field.text.size() - zero)
                           : FieldFileText(field.text, record.rewritten_texts[i].data());
    record.file_texts[i] = file_text;
    // Reading a value costs more than the rest of the record's scan.
    record.numbers[i] = !file_text.empty() && values == RecordValues::kWithoutFileText
                            ? 0.0f
                            : ParseNumber(field.text, FieldKind::kFile).value;
  }
  in.Skip(size);
  return true;
}

}  // namespace

void ReadQuoteRecord(InputFile& in, QuoteRecord& record, RecordValues values, SourcePlace where) {
  in.MarkRecord(8);
  if (ReadPlainQuoteRecord(in, record, values, where)) return;
  record.file_texts = {};
  ReadTextItemInto(in, record.symbol_text, where);
  record.symbol = record.symbol_text;
  std::string field;
  for (float& number : record.numbers) {
    number = ReadNumber(in, field, record.quoted_number_fields, where);
  }
}

SymbolRecord ReadSymbolRecord(InputFile& in, SourcePlace where) {
  in.MarkRecord(7);
  SymbolRecord record;
  std::string field;
  std::size_t quoted = 0;
  for (float& number : record) number = ReadNumber(in, field, quoted, where);
  return record;
}

namespace {

// The room a symbol file line is built in: seven texts with their full
// kNumberTextRoom, the commas and CR LF.
constexpr std::size_t kLineRoom = 7 * kNumberTextRoom + 8;

}  // namespace

void WriteSymbolRecord(OutputFile& out, const SymbolRecord& values, const NumberTexts& texts,
                       SourcePlace where) {
  out.WriteBuilt<kLineRoom>(
      [&](char* end) {
        for (std::size_t i = 0; i < values.size(); ++i) {
          if (i > 0) *end++ = ',';
          if (!texts[i].empty()) {
            assert(texts[i].size() <= kNumberTextRoom);
            end = CopyShortText(end, texts[i]);
          } else {
            end = WriteNumber(end, values[i], NumberForm::kFile);
          }
        }
        *end++ = '\r';
        *end++ = '\n';
        return end;
      },
      where);
}

namespace {

constexpr int kZoneWidth = 14;

constexpr std::string_view kBlanks = "              ";
static_assert(kBlanks.size() == kZoneWidth);

// The skip to the next zone, on the screen itself.
struct ScreenZones {
  common::Screen& screen;
  int column() const { return screen.column(); }
  void WriteBlanks(std::size_t count) { screen.Write(kBlanks.substr(0, count)); }
  void LineEnd() { screen.LineEnd(); }
};

// The blanks of the move to the next print zone from each column (1 to 81,
// the pending position past column 80 as 81, which leaves no room), or 0
// where the move is a line end instead: the next zone must leave a whole
// zone of room on the row.
constexpr auto kZoneSkips = [] {
  std::array<std::uint8_t, common::kColumns + 2> skips{};
  for (int column = 0; column <= common::kColumns; ++column) {  // counted from 0
    const int skip = kZoneWidth - column % kZoneWidth;
    if (common::kColumns - column >= skip + kZoneWidth) {
      skips[column + 1] = static_cast<std::uint8_t>(skip);
    }
  }
  return skips;
}();
// So a line end is never asked for at column 1.
static_assert(kZoneSkips[1] == kZoneWidth);

// The move to the next print zone on `out`, the screen or a row being
// composed for it. Made in place: between every two items.
template <typename Out>
inline void NextZone(Out& out) {
  if (const int skip = kZoneSkips[static_cast<std::size_t>(out.column())]) {
    out.WriteBlanks(static_cast<std::size_t>(skip));
  } else {
    out.LineEnd();
  }
}

// The bytes of a print list that stay within the writing row, gathered and
// written to the screen as one run at the row's end: the screen ends as
// the writes one by one leave it. A write that would reach the row's last
// column or wrap goes to the screen as it comes.
//
// The gathered bytes lie in `row`, kRowRoom bytes that the composer is
// given blank and leaves blank past them.
class RowComposer {
 public:
  static constexpr std::size_t kRowRoom = common::kColumns;

  RowComposer(common::Screen& screen, char* row)
      : screen_(screen), row_(row), start_(screen.column()) {}
  RowComposer(const RowComposer&) = delete;
  RowComposer& operator=(const RowComposer&) = delete;

  int column() const { return start_ + static_cast<int>(size_); }

  void Write(std::string_view text) {
    if (column() + static_cast<int>(text.size()) <= common::kColumns) {
      std::memcpy(row_ + size_, text.data(), text.size());
      size_ += text.size();
      return;
    }
    start_ = WriteThrough(screen_, row_, size_, text);
    size_ = 0;
  }

  // A skip to a print zone: the gathered row is blank where nothing was
  // written, so a skip within the row only moves on.
  void WriteBlanks(std::size_t count) {
    if (column() + static_cast<int>(count) <= common::kColumns) {
      size_ += count;
      return;
    }
    Write(kBlanks.substr(0, count));
  }

  void WriteItem(std::string_view text) {
    if (common::Screen::ItemStartsANewRow(column(), text.size())) LineEnd();
    Write(text);
  }

  // WriteItem of a number's text (at most kNumberTextRoom bytes).
  void WriteNumberItem(std::string_view text) {
    if (column() + static_cast<int>(text.size()) <= common::kColumns) {
      CopyShortText(row_ + size_, text);
      size_ += text.size();
      return;
    }
    WriteItem(text);
  }

  void LineEnd() {
    start_ = FlushAndLineEnd(screen_, row_, size_);
    size_ = 0;
  }

 private:
  // The ways that leave the row, out of line and given the composer's
  // state as values, which so stays in registers between the items: they
  // write the `size` gathered bytes, blank them again, go on as their names
  // say and give the screen's column.
  static int WriteThrough(common::Screen& screen, char* row, std::size_t size,
                          std::string_view text) {
    Flush(screen, row, size);
    screen.Write(text);
    return screen.column();
  }
  static int FlushAndLineEnd(common::Screen& screen, char* row, std::size_t size) {
    Flush(screen, row, size);
    screen.LineEnd();
    return screen.column();
  }
  static void Flush(common::Screen& screen, char* row, std::size_t size) {
    if (size == 0) return;
    screen.Write(std::string_view(row, size));
    std::memset(row, ' ', common::kColumns);  // as one block: at most that many
  }

  common::Screen& screen_;
  char* row_;
  int start_;  // the screen's column, where the gathered bytes go
  std::size_t size_ = 0;
};

}  // namespace

void NextPrintZone(common::Screen& screen) {
  ScreenZones zones{screen};
  NextZone(zones);
}

namespace {

// The screen form of a number item at `out`; returns the end.
char* WriteScreenText(char* out, const PrintItem& item) {
  if (const auto* number = std::get_if<float>(&item)) {
    return WriteNumber(out, *number, NumberForm::kScreen);
  }
  // The file form is the screen form without the sign slot and the blank.
  const std::string_view file_text = std::get<NumberText>(item).file_text;
  const bool negative = file_text.starts_with('-');
  assert(file_text.size() + (negative ? 1 : 2) <= kNumberTextRoom);
  if (!negative) *out++ = ' ';
  out = CopyShortText(out, file_text);
  *out++ = ' ';
  return out;
}

}  // namespace

void PrintItems(common::Screen& screen, std::span<const PrintItem> items) {
  char blanks[RowComposer::kRowRoom];
  std::memset(blanks, ' ', sizeof blanks);
  RowComposer row(screen, blanks);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) NextZone(row);
    if (const auto* item = std::get_if<std::string_view>(&items[i])) {
      row.WriteItem(*item);
    } else {
      char text[kNumberTextRoom];
      const char* end = WriteScreenText(text, items[i]);
      row.WriteNumberItem(std::string_view(text, static_cast<std::size_t>(end - text)));
    }
  }
  row.LineEnd();
}

}  // namespace fixer

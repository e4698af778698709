#include "fixer/record_text.h"

#include <cstring>

#include "fixer/number_text.h"

namespace fixer {
namespace {

constexpr int kEnd = -1;  // the data's end: no byte left, or a byte 26
constexpr int kNul = 0;
constexpr int kTab = 9;
constexpr int kLf = 10;
constexpr int kCr = 13;
constexpr int kSub = 26;
constexpr int kBlank = 32;
constexpr int kQuote = 34;
constexpr int kComma = 44;

// The next byte of the data, or kEnd. A byte 26 is never consumed, so once
// met it ends every later read as well.
int PeekData(InputFile& in, Where where) {
  const int c = in.Peek(where);
  return c == kSub ? kEnd : c;
}

// Skips blanks; the byte after them, or kEnd.
int SkipBlanks(InputFile& in, Where where) {
  int c = PeekData(in, where);
  while (c == kBlank) {
    in.Get(where);
    c = PeekData(in, where);
  }
  return c;
}

// Consumes one separator if one stands next: a comma or one line end. A line
// end is CR with the LF directly after it, a lone CR, or a lone LF; an LF
// takes nothing after it, so LF CR is two line ends (the CR ends an empty
// line). Any other byte is left for the next item.
void ConsumeSeparator(InputFile& in, Where where) {
  const int c = PeekData(in, where);
  if (c == kComma || c == kLf) {
    in.Get(where);
  } else if (c == kCr) {
    in.Get(where);
    if (PeekData(in, where) == kLf) in.Get(where);
  }
}

// The first byte of an item, blanks skipped; only blanks left is error 62.
int StartItem(InputFile& in, Where where) {
  const int c = SkipBlanks(in, where);
  if (c == kEnd) common::Raise(common::ErrorCode::kInputPastEnd, where);
  return c;
}

void ReadQuotedText(InputFile& in, std::string& text, Where where) {
  in.Get(where);  // the opening quote
  for (int c = PeekData(in, where); c != kEnd; c = PeekData(in, where)) {
    in.Get(where);
    if (c == kQuote) break;
    if (c != kNul) text.push_back(static_cast<char>(c));
  }
  SkipBlanks(in, where);
  ConsumeSeparator(in, where);
}

void ReadUnquotedText(InputFile& in, std::string& text, Where where) {
  for (int c = PeekData(in, where);
       c != kEnd && c != kComma && c != kCr && c != kLf;
       c = PeekData(in, where)) {
    in.Get(where);
    if (c == kNul) continue;
    // Leading tabs go as leading blanks do, in any mix.
    if (text.empty() && (c == kBlank || c == kTab)) continue;
    text.push_back(static_cast<char>(c));
  }
  // Only blanks are trimmed at the end: a trailing tab stays.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  ConsumeSeparator(in, where);
}

void ReadTextItemInto(InputFile& in, std::string& text, Where where) {
  text.clear();
  if (StartItem(in, where) == kQuote) {
    ReadQuotedText(in, text, where);
  } else {
    ReadUnquotedText(in, text, where);
  }
}

bool EndsNumberField(int c) {
  return c == kEnd || c == kBlank || c == kComma || c == kCr || c == kLf;
}

// A number field of any length, held without allocating while it is short.
class FieldBuffer {
 public:
  void Push(char c) {
    if (size_ < kShort) {
      short_[size_++] = c;
      return;
    }
    if (long_.empty()) long_.assign(short_, size_);
    long_.push_back(c);
  }
  std::string_view view() const {
    return long_.empty() ? std::string_view(short_, size_) : long_;
  }

 private:
  // Every realistic field fits; a longer one (a run of digits that only
  // moves the decimal point) still counts in full.
  static constexpr std::size_t kShort = 64;
  char short_[kShort];
  std::size_t size_ = 0;
  std::string long_;
};

}  // namespace

bool AtEndOfData(InputFile& in, Where where) {
  return PeekData(in, where) == kEnd;
}

std::string ReadTextItem(InputFile& in, Where where) {
  std::string text;
  ReadTextItemInto(in, text, where);
  return text;
}

float ReadNumberItem(InputFile& in, Where where) {
  StartItem(in, where);
  FieldBuffer field;
  for (int c = PeekData(in, where); !EndsNumberField(c); c = PeekData(in, where)) {
    in.Get(where);
    if (c != kNul) field.Push(static_cast<char>(c));
  }
  SkipBlanks(in, where);
  ConsumeSeparator(in, where);
  const NumberParse parse = ParseNumber(field.view(), FieldKind::kFile);
  if (parse.error) common::Raise(*parse.error, where);
  return parse.value;
}

void ReadQuoteRecord(InputFile& in, QuoteRecord& record, Where where) {
  ReadTextItemInto(in, record.symbol, where);
  for (float& number : record.numbers) number = ReadNumberItem(in, where);
}

SymbolRecord ReadSymbolRecord(InputFile& in, Where where) {
  SymbolRecord record;
  for (float& number : record) number = ReadNumberItem(in, where);
  return record;
}

void WriteSymbolRecord(OutputFile& out, const SymbolRecord& values, Where where) {
  // The longest file form is 13 bytes (-1.234568E+07): seven of them, six
  // commas and CR LF fit, and each number fits a string's inline storage,
  // so a line costs no allocation.
  char line[7 * 16 + 8];
  std::size_t size = 0;
  std::string number;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line[size++] = ',';
    number.clear();
    AppendNumber(number, values[i], NumberForm::kFile);
    std::memcpy(line + size, number.data(), number.size());
    size += number.size();
  }
  line[size++] = '\r';
  line[size++] = '\n';
  out.Write(std::string_view(line, size), where);
}

namespace {

// The cursor column counted from 0; the pending position past column 80
// counts as 80, so that no room is left on the row.
int ZeroBasedColumn(const common::Screen& screen) { return screen.column() - 1; }

constexpr int kZoneWidth = 14;

}  // namespace

void NextPrintZone(common::Screen& screen) {
  const int column = ZeroBasedColumn(screen);
  const int skip = kZoneWidth - column % kZoneWidth;
  if (common::kColumns - column >= skip + kZoneWidth) {
    for (int i = 0; i < skip; ++i) screen.WriteChar(' ');
  } else if (column != 0) {
    screen.LineEnd();
  }
}

void PrintItems(common::Screen& screen, std::span<const PrintItem> items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) NextPrintZone(screen);
    if (const auto* number = std::get_if<float>(&items[i])) {
      text.clear();
      AppendNumber(text, *number, NumberForm::kScreen);
      screen.WriteItem(text);
    } else {
      screen.WriteItem(std::get<std::string_view>(items[i]));
    }
  }
  screen.LineEnd();
}

}  // namespace fixer

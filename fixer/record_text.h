#pragma once
// The quote record text formats: reading items and records from file 1,
// writing a symbol record to file 2, and print zones on the screen.
//
// The reader is item-based, not line-based: a record is a run of items, and
// line ends only separate items, like commas. A line end is CR LF, a lone CR
// or a lone LF (so LF CR is a line end and then an empty line), and files
// with LF line ends read line for line as CR LF files do. The byte 26 ends
// the data: it and what follows it are never read. NUL bytes never enter an
// item.
// Failures raise from the caller's line: "Input past end of file" (62) when
// an item is asked for and only blanks are left, "Overflow" (6) and
// "Type mismatch" (13) from the number syntax.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/screen.h"
#include "fixer/files.h"
#include "fixer/number_text.h"
#include "fixer/plain_number.h"
#include "fixer/plain_record.h"

namespace fixer {

struct QuoteRecord {
  std::string symbol;
  std::array<float, 7> numbers{};  // columns 2 to 8
};

using SymbolRecord = std::array<float, 7>;

// True when no byte is left or the next byte is 26; consumes nothing.
bool AtEndOfData(InputFile& in, Where where = Where::current());
std::string ReadTextItem(InputFile& in, Where where = Where::current());
float ReadNumberItem(InputFile& in, Where where = Where::current());
// Reads into `record`, reusing its storage.
void ReadQuoteRecord(InputFile& in, QuoteRecord& record,
                     Where where = Where::current());
// Reads the next record into `record` and consumes it when it is plain;
// gives false, with nothing consumed, for any other record, which the
// general reader then takes. Its items are those ReadQuoteRecord reads.
inline bool ReadPlainQuoteRecord(InputFile& in, PlainQuoteRecord& record,
                                 Where where = Where::current()) {
  std::size_t size = 0;
  if (!ScanPlainQuoteRecord(in.Buffered(where), record, size)) return false;
  in.Skip(size);
  return true;
}
SymbolRecord ReadSymbolRecord(InputFile& in, Where where = Where::current());

// The seven values in file form, separated by commas, then CR LF.
void WriteSymbolRecord(OutputFile& out, const SymbolRecord& values,
                       Where where = Where::current());

// Places in a record's numbers, in the order a line takes them.
using FieldOrder = std::array<std::uint8_t, 7>;

// The symbol file line of a plain record's fields, in the order given, as
// WriteSymbolRecord writes their values: a field in written form copied,
// any other written by WriteNumber (file form).
void WritePlainSymbolRecord(OutputFile& out, const PlainQuoteRecord& record,
                            const FieldOrder& order, Where where = Where::current());
// The screen form of a plain field's value at `out` (kNumberTextRoom bytes
// of room), as WriteNumber writes it; returns the end.
char* WritePlainScreenText(char* out, const PlainField& field);

// One item of a print list: a text, or a number shown in screen form.
using PrintItem = std::variant<std::string_view, float>;

// Writes the items from the writing position in print zones of 14 columns
// and ends with a new line.
void PrintItems(common::Screen& screen, std::span<const PrintItem> items);
// PrintItems of a plain record's symbol and then its fields' values in the
// order given, each number's text written by WritePlainScreenText.
void PrintPlainItems(common::Screen& screen, const PlainQuoteRecord& record,
                     const FieldOrder& order);
// The move to the next print zone that PrintItems makes between two items.
void NextPrintZone(common::Screen& screen);

}  // namespace fixer

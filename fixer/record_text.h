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
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/screen.h"
#include "fixer/field_file_text.h"
#include "fixer/files.h"
#include "fixer/number_text.h"
#include "fixer/plain_record.h"

namespace fixer {

// The texts of seven numbers where they are known to be the text
// FormatNumber writes for their values in file form, so that a writer may
// copy them; an empty text where not known.
using NumberTexts = std::array<std::string_view, 7>;

// Read into again and again (ReadQuoteRecord); not copied or moved, as its
// symbol may stand in its own symbol_text.
struct QuoteRecord {
  QuoteRecord() = default;
  QuoteRecord(const QuoteRecord&) = delete;
  QuoteRecord& operator=(const QuoteRecord&) = delete;

  // In the file's buffer, as the file texts, or in symbol_text for a record
  // read by the item readers.
  std::string_view symbol;
  std::string symbol_text;
  std::array<float, 7> numbers{};  // columns 2 to 8
  // The fields of the numbers as they stand in the file, the part of one
  // without its zeros too many, or the text of a long whole number written
  // in rewritten_texts (FieldFileText), where that is their text in file
  // form; they point into the file's buffer or this record and hold until
  // the next read of either.
  NumberTexts file_texts{};
  std::array<std::array<char, kFieldTextRoom>, 7> rewritten_texts;
  // The in-place reading's own room, kept with the record so that it is not
  // cleared again for every record.
  PlainQuoteRecord plain;
  // The number fields that began with a double quote (read as 0), in all
  // the records read into this one: a download with quoted numbers gives
  // files of zeros, which the split tells. Only the item readers meet
  // them; the in-place reading takes no quoted number.
  std::size_t quoted_number_fields = 0;
};

using SymbolRecord = std::array<float, 7>;

// True when no byte is left or the next byte is 26; consumes nothing.
bool AtEndOfData(InputFile& in, SourcePlace where = SourcePlace::current());
// One item each: the routines that ReadQuoteRecord and ReadSymbolRecord
// are made of. The split and the bond fix read whole records; these are
// called by the tests and the fuzz targets, which read item by item.
std::string ReadTextItem(InputFile& in, SourcePlace where = SourcePlace::current());
float ReadNumberItem(InputFile& in, SourcePlace where = SourcePlace::current());
// The values a reader of records needs: all, or, for a writer that copies
// the file texts, only those without one.
enum class RecordValues { kAll, kWithoutFileText };

// Reads into `record`, reusing its storage. The common record of a
// download file is taken in place (ScanPlainQuoteRecord), any other
// through the item readers, which leave the file texts empty. With
// kWithoutFileText a number that has a file text is not read (left 0).
void ReadQuoteRecord(InputFile& in, QuoteRecord& record, RecordValues values = RecordValues::kAll,
                     SourcePlace where = SourcePlace::current());
SymbolRecord ReadSymbolRecord(InputFile& in, SourcePlace where = SourcePlace::current());

// The seven values in file form, separated by commas, then CR LF; a value
// whose text is given is written as that text.
void WriteSymbolRecord(OutputFile& out, const SymbolRecord& values, const NumberTexts& texts = {},
                       SourcePlace where = SourcePlace::current());

// A number given by its text in file form (FormatNumber's), shown in
// screen form without being read.
struct NumberText {
  std::string_view file_text;
};

// One item of a print list: a text, or a number shown in screen form.
using PrintItem = std::variant<std::string_view, float, NumberText>;

// Writes the items from the writing position in print zones of 14 columns
// and ends with a new line.
void PrintItems(common::Screen& screen, std::span<const PrintItem> items);
// The move to the next print zone that PrintItems makes between two items.
void NextPrintZone(common::Screen& screen);

}  // namespace fixer

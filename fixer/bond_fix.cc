#include "fixer/bond_fix.h"

#include <memory>
#include <string>
#include <string_view>

#include "common/end_of_data.h"
#include "fixer/bond_price.h"
#include "fixer/break_off.h"
#include "fixer/error.h"
#include "fixer/fault_code.h"
#include "fixer/number_text.h"
#include "fixer/record_text.h"

namespace fixer {
namespace {

// Names are not case-sensitive, but the host's may be: "tr.asc" and
// "TR.ASC" must reach one file. Both names are resolved once, at the start,
// to the spelling of the file that exists (FileSystem::Resolve; the lower
// case form where none does), and every step uses that spelling. So the
// user's file keeps its name through its replacement by the new copy, and
// no second file that differs only in case is ever made. (Two spellings side
// by side are outside this rule: the file system takes them as one name.)
constexpr std::string_view kUserFile = "tr.asc";
constexpr std::string_view kWorkFile = "tr1.asc";

float ConvertOrRaise(float price, SourcePlace where = SourcePlace::current()) {
  const std::optional<float> converted = ConvertBondPrice(price);
  if (!converted) RaiseWithValue(ErrorCode::kOverflow, price, where);
  return *converted;
}

SymbolRecord Converted(SymbolRecord record) {
  for (int column = 1; column <= 4; ++column) {
    record[column] = ConvertOrRaise(record[column]);
  }
  return record;
}

void EchoRecord(common::Screen& screen, const SymbolRecord& record) {
  screen.Write(FormatNumber(record[0], NumberForm::kScreen));
  NextPrintZone(screen);
  for (int column = 1; column <= 4; ++column) {
    screen.Write(FormatPriceField(record[column]));
  }
  screen.LineEnd();
}

// The bytes of `in` from where it stands to the end of the file, the byte
// 26 and what follows it included.
std::string ReadRest(InputFile& in, SourcePlace where = SourcePlace::current()) {
  std::string bytes;
  for (auto chunk = in.Buffered(where); !chunk.empty(); chunk = in.Buffered(where)) {
    bytes.append(chunk.begin(), chunk.end());
    in.Skip(chunk.size());
  }
  return bytes;
}

// The next line of data as it stands in the file: its bytes up to and
// with the LF, or up to the byte 26 or the end of the file; empty at the
// end of the data.
std::string ReadDataLine(InputFile& in, SourcePlace where = SourcePlace::current()) {
  std::string line;
  for (auto chunk = in.Buffered(where); !chunk.empty(); chunk = in.Buffered(where)) {
    std::size_t n = 0;
    while (n < chunk.size() && chunk[n] != '\n' && chunk[n] != common::kEndOfData) ++n;
    const bool ended = n < chunk.size();
    if (ended && chunk[n] == '\n') ++n;
    line.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    in.Skip(n);
    if (ended) break;
  }
  return line;
}

// A line without its line end (CR LF, LF or CR).
std::string_view LineText(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// A file that keeps what is written to it, so that a record's line is
// taken from the very writer of "tr1.asc" and compares in its exact form.
class TextSink : public common::File {
 public:
  explicit TextSink(std::string& text) : text_(text) {}
  common::FileResult<std::size_t> Read(std::span<std::byte>) override { return {}; }
  common::FileFault Write(std::span<const std::byte> bytes) override {
    text_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return common::FileFault::kNone;
  }
  common::FileResult<std::uint64_t> Size() override { return {text_.size()}; }
  common::FileFault Seek(std::uint64_t) override { return common::FileFault::kNone; }
  common::FileFault Truncate(std::uint64_t) override { return common::FileFault::kNone; }
  common::FileFault Close() override { return common::FileFault::kNone; }

 private:
  std::string& text_;
};

// The line WriteSymbolRecord writes for a record, CR LF included.
class RecordLines {
 public:
  RecordLines() : out_(std::make_unique<TextSink>(text_)) {}
  std::string_view Line(const SymbolRecord& record, SourcePlace where = SourcePlace::current()) {
    text_.clear();
    WriteSymbolRecord(out_, record, {}, where);
    out_.Flush(where);
    return text_;
  }

 private:
  std::string text_;
  OutputFile out_;
};

// What the last run left in "tr1.asc", as it stands to "tr.asc" now.
struct LastOutput {
  std::size_t copied_lines = 0;    // lines at the start of "tr.asc" it holds as they are
  std::uint64_t copied_bytes = 0;  // those lines' bytes in "tr1.asc"
};

// Each run writes "tr1.asc" as the lines of "tr.asc" it copied through
// unchanged, then the conversions of the lines after them, in order; a run
// cut off leaves a start of that, its last line perhaps cut inside (a kill
// during a write), and the choice 2 that follows appends to "tr.asc" only.
// So "tr1.asc" is the last run's own when each of its lines equals the line
// of "tr.asc" at its place, then, from the first that does not, is the
// conversion of the record there (its cut last line a start of one). Any
// other line, or a line where "tr.asc" has none, belongs to something else
// (a symbol TR1's own history, a file edited or put there): its lines would
// be lost, so the run is refused before anything is written. `last` is the
// bytes of "tr1.asc"; `in`, "tr.asc", is read as far as `last` reaches.
LastOutput CompareLastOutput(InputFile& in, std::string_view last,
                             SourcePlace where = SourcePlace::current()) {
  LastOutput found;
  RecordLines lines;
  bool copying = true;
  for (std::size_t at = 0; at < last.size();) {
    const std::size_t line_end = last.find('\n', at);
    const bool whole = line_end != std::string_view::npos;
    const std::string_view line = last.substr(at, whole ? line_end + 1 - at : last.size() - at);
    at += line.size();
    if (copying && whole) {
      const std::string data_line = ReadDataLine(in, where);
      if (!data_line.empty() && LineText(line) == LineText(data_line)) {
        ++found.copied_lines;
        found.copied_bytes += line.size();
        continue;
      }
      // The converted lines start at this one: read it again as a record.
      in.Rewind(where);
      for (std::size_t skip = 0; skip < found.copied_lines; ++skip) ReadDataLine(in, where);
    }
    copying = false;
    if (AtEndOfData(in, where)) Raise(ErrorCode::kPermissionDenied, where);
    const std::string_view converted = lines.Line(Converted(ReadSymbolRecord(in, where)), where);
    if (whole ? line != converted : !converted.starts_with(line)) {
      Raise(ErrorCode::kPermissionDenied, where);
    }
  }
  return found;
}

// The data of the work file (up to a byte 26, as any file read), or none
// when it does not exist.
std::string ReadLastOutput(common::FileSystem& fs, const std::string& name,
                           SourcePlace where = SourcePlace::current()) {
  if (fs.KindOf(name) == common::FileKind::kAbsent) return {};
  auto opened = fs.Open(name, common::OpenMode::kRead);
  if (opened.fault == common::FileFault::kNotFound) return {};
  if (!opened.ok()) Raise(CodeForFault(FileOp::kOpenRead, opened.fault), where);
  InputFile in(std::move(opened.value));
  std::string bytes = ReadRest(in, where);
  in.Close();
  if (const std::size_t mark = bytes.find(static_cast<char>(common::kEndOfData));
      mark != std::string::npos) {
    bytes.resize(mark);
  }
  return bytes;
}

// Converts the records after the first `copied_lines` lines, which the
// work file already holds, and echoes each. The bytes from the end of the
// data on (the byte 26 and what follows it), which are no records.
std::string ConvertPass(Context& context, std::size_t copied_lines) {
  common::Screen& screen = context.console.screen();
  InputFile& in = context.files.input();
  OutputFile& out = context.files.output();
  for (std::size_t skip = 0; skip < copied_lines; ++skip) ReadDataLine(in);
  while (!AtEndOfData(in)) {
    const SymbolRecord record = Converted(ReadSymbolRecord(in));
    EchoRecord(screen, record);
    context.console.Show(false);
    WriteSymbolRecord(out, record);
    BreakOffIfAsked(context.console);
  }
  return ReadRest(in);
}

void CopyBackPass(Context& context, std::string_view behind_data) {
  InputFile& in = context.files.input();
  OutputFile& out = context.files.output();
  while (!AtEndOfData(in)) {
    WriteSymbolRecord(out, ReadSymbolRecord(in));
    BreakOffIfAsked(context.console);
  }
  out.Write(behind_data);
}

// The work file must be an ordinary file or none: a device or a pipe under
// its name would swallow the converted records, and the copy-back would
// then put nothing in the place of "tr.asc". Refused as a file that another
// holds is, before anything is written.
void RefuseUnlessOrdinary(common::FileSystem& fs, const std::string& name,
                          SourcePlace where = SourcePlace::current()) {
  if (fs.KindOf(name) == common::FileKind::kOther) {
    Raise(ErrorCode::kPermissionDenied, where);
  }
}

}  // namespace

// The copy-back does not delete "TR.ASC" and make it again: it writes a new
// copy beside it and puts that in its place in one step when complete, so
// "tr.asc" is at every moment the old file or the new one, whole.
//
// A record is converted once: "tr1.asc", as the last run left it, tells
// which lines at the start of "tr.asc" that run converted (those equal to
// its lines), and only the lines after them are converted and echoed. That
// start of "tr1.asc" is kept as it is while the rest is written again, so
// that a run cut off anywhere (a failure, a kill) leaves it telling the same,
// and the next choice 5 converts each line that is still unconverted, once.
//
// What "tr.asc" holds behind its end of data (a byte 26, and lines of a file
// joined to it) is no record: it is kept as it is, behind the converted
// lines. And "tr.asc" must be, when its new copy takes its lock, the file
// the first pass read: a line another run appended between the passes
// would otherwise be lost with the old file, so the run is refused then.
void BondFix(Context& context) {
  common::FileSystem& fs = context.files.file_system();
  context.console.screen().Clear();
  context.console.Show(false);

  const std::string user_file = fs.Resolve(kUserFile);  // "TR.ASC" too
  const std::string work_file = fs.Resolve(kWorkFile);  // "TR1.ASC" too
  context.files.OpenInput(user_file);
  RefuseUnlessOrdinary(fs, work_file);
  LastOutput last;
  {
    const std::string last_bytes = ReadLastOutput(fs, work_file);
    if (!last_bytes.empty()) {
      last = CompareLastOutput(context.files.input(), last_bytes);
      context.files.input().Rewind();
    }
  }
  if (last.copied_lines > 0) {
    context.files.RewriteOutputFrom(work_file, last.copied_bytes);
  } else {
    context.files.CreateOutput(work_file);
  }
  const std::string behind_data = ConvertPass(context, last.copied_lines);
  const std::uint64_t read_size = context.files.input().Size();
  context.files.CloseAll();

  context.files.OpenInput(work_file);
  context.files.ReplaceOutput(user_file);
  if (context.files.output().ReplacedSize() != read_size) Raise(ErrorCode::kPermissionDenied);
  CopyBackPass(context, behind_data);
  context.files.CommitOutput();
  context.files.CloseAll();
}

}  // namespace fixer

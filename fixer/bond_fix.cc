#include "fixer/bond_fix.h"

#include <string>

#include "fixer/bond_price.h"
#include "fixer/break_off.h"
#include "fixer/error.h"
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

float ConvertOrRaise(float price, Where where = Where::current()) {
  const std::optional<float> converted = ConvertBondPrice(price);
  if (!converted) Raise(ErrorCode::kOverflow, where);
  return *converted;
}

void EchoRecord(common::Screen& screen, const SymbolRecord& record) {
  screen.Write(FormatNumber(record[0], NumberForm::kScreen));
  NextPrintZone(screen);
  for (int column = 1; column <= 4; ++column) {
    screen.Write(FormatPriceField(record[column]));
  }
  screen.LineEnd();
}

void ConvertPass(Context& context) {
  common::Screen& screen = context.console.screen();
  InputFile& in = context.files.input();
  OutputFile& out = context.files.output();
  while (!AtEndOfData(in)) {
    SymbolRecord record = ReadSymbolRecord(in);
    for (int column = 1; column <= 4; ++column) {
      record[column] = ConvertOrRaise(record[column]);
    }
    EchoRecord(screen, record);
    context.console.Show(false);
    WriteSymbolRecord(out, record);
    BreakOffIfAsked(context.console);
  }
}

void CopyBackPass(Context& context) {
  InputFile& in = context.files.input();
  OutputFile& out = context.files.output();
  while (!AtEndOfData(in)) {
    WriteSymbolRecord(out, ReadSymbolRecord(in));
    BreakOffIfAsked(context.console);
  }
}

// The work file must be an ordinary file or none: a device or a pipe under
// its name would swallow the converted records, and the copy-back would
// then put nothing in the place of "tr.asc". Refused as a file that another
// holds is, before anything is written.
void RefuseUnlessOrdinary(common::FileSystem& fs, const std::string& name,
                          Where where = Where::current()) {
  if (fs.KindOf(name) == common::FileKind::kOther) {
    Raise(ErrorCode::kPermissionDenied, where);
  }
}

}  // namespace

// The copy-back does not delete "TR.ASC" and make it again: it writes a new
// copy beside it and puts that in its place in one step when complete, so
// "tr.asc" is at every moment the old file or the new one, whole. A run cut
// off anywhere (a failure, a kill) leaves "tr.asc" whole, and a second
// choice 5 converts it again: "tr1.asc", which that run empties first, is
// then never the only complete copy of the prices.
void BondFix(Context& context) {
  common::FileSystem& fs = context.files.file_system();
  context.console.screen().Clear();
  context.console.Show(false);

  const std::string user_file = fs.Resolve(kUserFile);  // "TR.ASC" too
  const std::string work_file = fs.Resolve(kWorkFile);  // "TR1.ASC" too
  context.files.OpenInput(user_file);
  RefuseUnlessOrdinary(fs, work_file);
  context.files.CreateOutput(work_file);
  ConvertPass(context);
  context.files.CloseAll();

  context.files.OpenInput(work_file);
  context.files.ReplaceOutput(user_file);
  CopyBackPass(context);
  context.files.CommitOutput();
  context.files.CloseAll();
}

}  // namespace fixer

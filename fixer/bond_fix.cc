#include "fixer/bond_fix.h"

#include <string>

#include "common/error.h"
#include "fixer/bond_price.h"
#include "fixer/number_text.h"
#include "fixer/record_text.h"

namespace fixer {
namespace {

// Names are not case-sensitive, but the host's may be. Each step names the
// file in the form the procedure gives it; the file it reaches is the one
// that already exists in any spelling (FileSystem::Resolve). A file made
// anew takes the spelling of the one it replaces, so the user's "tr.asc"
// stays "tr.asc" and no two files differ only in case.
constexpr std::string_view kUserFile = "tr.asc";
constexpr std::string_view kWorkFile = "tr1.asc";
constexpr std::string_view kUserFileUpper = "TR.ASC";
constexpr std::string_view kWorkFileUpper = "TR1.ASC";

float ConvertOrRaise(float price, Where where = Where::current()) {
  const std::optional<float> converted = ConvertBondPrice(price);
  if (!converted) common::Raise(common::ErrorCode::kOverflow, where);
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

void RemoveOrRaise(common::FileSystem& fs, std::string_view name,
                   Where where = Where::current()) {
  const common::FileFault fault = fs.Remove(name);
  if (fault != common::FileFault::kNone) {
    common::Raise(common::CodeForFault(common::FileOp::kRemove, fault), where);
  }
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
  }
}

void CopyBackPass(Context& context) {
  InputFile& in = context.files.input();
  OutputFile& out = context.files.output();
  while (!AtEndOfData(in)) {
    WriteSymbolRecord(out, ReadSymbolRecord(in));
  }
}

}  // namespace

void BondFix(Context& context) {
  common::FileSystem& fs = context.files.file_system();
  context.console.screen().Clear();
  context.console.Show(false);

  context.files.OpenInput(kUserFile);
  context.files.CreateOutput(fs.Resolve(kWorkFile));
  ConvertPass(context);
  context.files.CloseAll();

  const std::string user_file = fs.Resolve(kUserFileUpper);
  RemoveOrRaise(fs, user_file);

  context.files.OpenInput(kWorkFileUpper);
  // "TR.ASC" is made again under the spelling the user's file had.
  context.files.CreateOutput(user_file);
  CopyBackPass(context);
  context.files.CloseAll();
}

}  // namespace fixer

#include "fixer/symbol_split.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "common/cp437.h"
#include "common/error.h"
#include "fixer/number_text.h"
#include "fixer/record_text.h"

namespace fixer {
namespace {

constexpr std::string_view kDownloadFile = "data.out";
constexpr std::size_t kPrefixLength = 6;

enum class Action { kCreate, kUpdate };

bool RefusedInName(std::uint8_t c) {
  if (c < 32) return true;
  // "/", "\" and ":" too: a symbol file always lies in the current
  // directory, whatever the download file says.
  static constexpr std::string_view kRefused = "\"+,;<=>[]|*?:/\\.";
  return kRefused.find(static_cast<char>(c)) != std::string_view::npos;
}

// The symbol file name of `symbol`, into `name`: the prefix with a to z in
// upper case and bytes 128 to 255 as their glyphs in UTF-8, then ".ASC".
// A refused prefix, or an empty one, raises "Bad file name".
void BuildSymbolFileName(std::string_view symbol, std::string& name) {
  const std::string_view prefix = symbol.substr(0, kPrefixLength);
  if (prefix.empty()) common::Raise(common::ErrorCode::kBadFileName);
  name.clear();
  for (char ch : prefix) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (RefusedInName(c)) common::Raise(common::ErrorCode::kBadFileName);
    if (c >= 'a' && c <= 'z') {
      name.push_back(static_cast<char>(c - ('a' - 'A')));
    } else if (c >= 128) {
      name.append(common::Cp437ToUtf8(c));
    } else {
      name.push_back(ch);
    }
  }
  name.append(".ASC");
}

// The seven numbers in the order of a symbol file line: columns 2, 7, 4,
// 5, 6, 3 and 8.
SymbolRecord LineValues(const QuoteRecord& record) {
  const auto& n = record.numbers;  // n[0] is column 2
  return {n[0], n[5], n[2], n[3], n[4], n[1], n[6]};
}

void Echo(common::Screen& screen, const QuoteRecord& record,
          const SymbolRecord& values, NumberTexts& texts) {
  std::array<PrintItem, 8> items;
  items[0] = std::string_view(record.symbol);
  for (std::size_t i = 0; i < values.size(); ++i) items[i + 1] = values[i];
  PrintItems(screen, items, texts);
}

void Split(Context& context, Action action) {
  Files& files = context.files;
  files.OpenInput(kDownloadFile);
  InputFile& in = files.input();
  // A symbol file met again in this run is appended to, so that no record
  // of the run is lost (symbols that come back, share a prefix or differ
  // only in letter case).
  std::set<std::string> created;
  std::string previous;
  std::string name;
  QuoteRecord record;
  NumberTexts file_texts(NumberForm::kFile);
  NumberTexts screen_texts(NumberForm::kScreen);
  while (!AtEndOfData(in)) {
    ReadQuoteRecord(in, record);
    // An empty first symbol opens nothing: the write below then finds no
    // file 2 and raises "Bad file name or number".
    if (record.symbol != previous) {
      files.CloseOutput();
      BuildSymbolFileName(record.symbol, name);
      if (action == Action::kCreate && created.insert(name).second) {
        files.CreateOutput(name);
      } else {
        files.AppendOutput(name);
      }
      previous.assign(record.symbol);
    }
    const SymbolRecord values = LineValues(record);
    if (action == Action::kUpdate) {
      Echo(context.console.screen(), record, values, screen_texts);
      context.console.Show(false);
    }
    WriteSymbolRecord(files.output(), values, file_texts);
  }
  files.CloseAll();
}

}  // namespace

void CreateFiles(Context& context) { Split(context, Action::kCreate); }

void UpdateFiles(Context& context) { Split(context, Action::kUpdate); }

}  // namespace fixer

#include "fixer/symbol_split.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/ascii_case.h"
#include "fixer/break_off.h"
#include "fixer/error.h"
#include "fixer/failure_line.h"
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
// upper case and every other byte as it is, then ".ASC". The name stays in
// code page 437; the file system spells it in the host's characters.
// A refused prefix, or an empty one, raises "Bad file name".
void BuildSymbolFileName(std::string_view symbol, std::string& name) {
  const std::string_view prefix = symbol.substr(0, kPrefixLength);
  if (prefix.empty()) Raise(ErrorCode::kBadFileName);
  name.clear();
  for (char ch : prefix) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (RefusedInName(c)) Raise(ErrorCode::kBadFileName);
    name.push_back(static_cast<char>(common::AsciiUpper(c)));
  }
  name.append(".ASC");
}

// The order of a symbol file line: columns 2, 7, 4, 5, 6, 3 and 8, as
// places in the record's numbers (columns 2 to 8).
constexpr std::array<std::size_t, 7> kLineOrder = {0, 5, 2, 3, 4, 1, 6};

// The record's values and their known texts in line order.
struct Line {
  SymbolRecord values;
  NumberTexts texts;
};

Line LineOf(const QuoteRecord& record) {
  Line line;
  for (std::size_t i = 0; i < line.values.size(); ++i) {
    line.values[i] = record.numbers[kLineOrder[i]];
    line.texts[i] = record.file_texts[kLineOrder[i]];
  }
  return line;
}

// The numbers with a file text are shown as that text.
void Echo(common::Screen& screen, const QuoteRecord& record, const Line& line) {
  std::array<PrintItem, 8> items;
  items[0] = std::string_view(record.symbol);
  for (std::size_t i = 0; i < line.values.size(); ++i) {
    if (line.texts[i].empty()) {
      items[i + 1] = line.values[i];
    } else {
      items[i + 1] = NumberText{line.texts[i]};
    }
  }
  PrintItems(screen, items);
}

// The per-run state of the split: the output file of the current symbol,
// and the names of the symbol files met in this run.
class Splitter {
 public:
  Splitter(Files& files, Action action) : files_(files), action_(action) {}

  // Makes the symbol file of `symbol` file 2 when the symbol changes. An
  // empty first symbol opens nothing: the write then finds no file 2 and
  // raises "Bad file name or number".
  //
  // A file met for the first time is closed when the symbol changes, so
  // that grouped data (each symbol once) opens, writes and closes each file
  // in turn and a failure shows where it always did. A file met again shows
  // that the symbols take turns (a download sorted by date): it is kept
  // open from then on, with its buffered lines, until the end of the run
  // or until the kept files are too many.
  void Select(std::string_view symbol) {
    if (symbol == current_symbol()) return;
    if (met_again_) {
      files_.KeepOutput(slot_);
    } else {
      files_.CloseOutput();
    }
    const std::size_t from = slot_;
    // Downloads sorted by date meet the symbols in the same turn every
    // day: the file that followed this one last time is tried first, by
    // its symbol, before the name is built and looked up.
    if (from != kNoSlot && met_[from].next != kNoSlot && met_[met_[from].next].symbol == symbol) {
      slot_ = met_[from].next;
      Resume();
    } else {
      Find(symbol);
    }
    if (from != kNoSlot) met_[from].next = slot_;
    if (met_[slot_].symbol != symbol) met_[slot_].symbol.assign(symbol);
  }

 private:
  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

  // What the run knows of a symbol file it has met, by its slot among the
  // kept files (numbered in the order met).
  struct Met {
    std::string name;
    std::string symbol;          // of its latest records
    std::size_t next = kNoSlot;  // the file that followed it last time
  };

  // The symbol of the current file 2's latest records; none before the
  // first file.
  std::string_view current_symbol() const {
    return slot_ == kNoSlot ? std::string_view() : std::string_view(met_[slot_].symbol);
  }

  void Find(std::string_view symbol) {
    BuildSymbolFileName(symbol, name_);
    const auto found = slots_.find(name_);
    if (found != slots_.end()) {
      slot_ = found->second;
      Resume();
      return;
    }
    // A new name may be a second name (a link) of a file met under another
    // one: it is that file, appended to, never emptied or opened twice. The
    // open tells, before it empties or locks the file.
    std::size_t same_slot = kNoSlot;
    const common::FileSystem::KnownFile met = [&](const common::FileIdentity& identity) {
      const auto same = by_identity_.find(identity);
      if (same == by_identity_.end()) return false;
      same_slot = same->second;
      return true;
    };
    const bool opened = action_ == Action::kCreate ? files_.CreateOutputUnlessKnown(name_, met)
                                                   : files_.AppendOutputUnlessKnown(name_, met);
    if (!opened) {
      slot_ = same_slot;
      slots_.emplace(name_, slot_);
      Resume();
      return;
    }
    slot_ = met_.size();
    slots_.emplace(name_, slot_);
    met_.push_back(Met{name_, {}, kNoSlot});
    met_again_ = false;
    if (const auto identity = files_.output().Identity()) by_identity_.emplace(*identity, slot_);
  }

  // A file met before: file 2 again if it is kept open, else appended to
  // (never emptied again).
  void Resume() {
    met_again_ = true;
    if (!files_.ResumeOutput(slot_)) files_.AppendOutputToKeep(met_[slot_].name);
  }

  Files& files_;
  Action action_;
  // A symbol file met again in this run is appended to, so that no record
  // of the run is lost (symbols that come back, share a prefix or differ
  // only in letter case).
  std::vector<Met> met_;
  std::unordered_map<std::string, std::size_t> slots_;
  // The same files by identity, for the names not met yet.
  std::map<common::FileIdentity, std::size_t> by_identity_;
  bool met_again_ = false;      // of the current file 2
  std::size_t slot_ = kNoSlot;  // of the current file 2
  std::string name_;
};

// The number syntax reads a field that begins with a double quote as 0,
// without a message; a download that quotes its numbers ("930301") so
// gives symbol files of zeros, and choice 1 puts them in the place of a
// history. The run goes on by the rule, and this line tells of it, with
// the line of the first record that holds one (counted after the run by
// reading the file again, so that the split counts no lines).
std::string QuotedNumbersNote(std::size_t fields, std::optional<std::uint64_t> first_line) {
  std::string note = "fixer: data.out: " + std::to_string(fields) +
                     (fields == 1 ? " number field begins" : " number fields begin") +
                     " with a double quote and " + (fields == 1 ? "was" : "were") + " read as 0";
  if (first_line) note += ", the first on line " + WithThousands(*first_line);
  return note + "\n";
}

void Split(Context& context, Action action) {
  Files& files = context.files;
  files.OpenInput(kDownloadFile);
  InputFile& in = files.input();
  Splitter splitter(files, action);
  // The line and the echo copy the fields that are written as the line
  // writes them, so only the other fields' values are read.
  QuoteRecord record;
  std::optional<std::uint64_t> first_quoted;  // the offset of its record
  while (!AtEndOfData(in)) {
    ReadQuoteRecord(in, record, RecordValues::kWithoutFileText);
    if (!first_quoted && record.quoted_number_fields > 0) first_quoted = in.record_start();
    splitter.Select(record.symbol);
    const Line line = LineOf(record);
    if (action == Action::kUpdate) {
      Echo(context.console.screen(), record, line);
      context.console.Show(false);
    }
    // The line's texts point into the download file's buffer, which no
    // read has moved since the record's.
    WriteSymbolRecord(files.output(), line.values, line.texts);
    BreakOffIfAsked(context.console);
  }
  files.CloseAll();
  if (first_quoted) {
    const auto line = LineAt(files.file_system(), kDownloadFile, *first_quoted);
    context.notes += QuotedNumbersNote(record.quoted_number_fields, line);
  }
}

}  // namespace

void CreateFiles(Context& context) { Split(context, Action::kCreate); }

void UpdateFiles(Context& context) { Split(context, Action::kUpdate); }

}  // namespace fixer

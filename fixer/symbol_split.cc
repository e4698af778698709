#include "fixer/symbol_split.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/ascii_case.h"
#include "common/chunked_array.h"
#include "common/slot_table.h"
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

// The bytes a symbol file name refuses, one bit each: those below 32,
// and "/", "\" and ":" too, since a symbol file always lies in the
// current directory, whatever the download file says. A table, as every
// new name is checked byte by byte.
constexpr std::array<std::uint64_t, 4> kRefusedInName = [] {
  std::array<std::uint64_t, 4> refused{};
  const auto refuse = [&](unsigned c) { refused[c / 64] |= std::uint64_t{1} << (c % 64); };
  for (unsigned c = 0; c < 32; ++c) refuse(c);
  for (char c : std::string_view("\"+,;<=>[]|*?:/\\.")) refuse(static_cast<unsigned char>(c));
  return refused;
}();

bool RefusedInName(std::uint8_t c) { return (kRefusedInName[c / 64] >> (c % 64) & 1) != 0; }

// A symbol whose prefix is empty or holds a refused byte has no symbol
// file: "Bad file name".
void CheckSymbolFileName(std::string_view symbol) {
  const std::string_view prefix = symbol.substr(0, kPrefixLength);
  if (prefix.empty()) Raise(ErrorCode::kBadFileName);
  for (char ch : prefix) {
    if (RefusedInName(static_cast<std::uint8_t>(ch))) Raise(ErrorCode::kBadFileName);
  }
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

// The prefix of a symbol file name as one word: its bytes, a to z in upper
// case, in the low six bytes and its length in the top byte. Symbols with
// the same key write the same file.
using NameKey = std::uint64_t;

NameKey KeyOf(std::string_view symbol) {
  const std::string_view prefix = symbol.substr(0, kPrefixLength);
  NameKey key = static_cast<NameKey>(prefix.size()) << 56;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    key |= static_cast<NameKey>(common::AsciiUpper(static_cast<std::uint8_t>(prefix[i])))
           << (8 * i);
  }
  return key;
}

// The symbol file name of an accepted key: the prefix with a to z in
// upper case and every other byte as it is, then ".ASC". The name stays
// in code page 437; the file system spells it in the host's characters.
// Made in place of fixed size at every change of file, so that it costs
// no string.
class SymbolFileName {
 public:
  explicit SymbolFileName(NameKey key) : size_(static_cast<std::size_t>(key >> 56) + 4) {
    for (std::size_t i = 0; i < kPrefixLength; ++i) bytes_[i] = static_cast<char>(key >> (8 * i));
    std::memcpy(bytes_.data() + (size_ - 4), ".ASC", 4);
  }
  std::string_view text() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, kPrefixLength + 4> bytes_;
  std::size_t size_;
};

constexpr std::uint32_t kNoSlot = common::SlotTable::kNone;

std::uint64_t HashOf(const common::FileIdentity& identity) {
  return identity.volume * 0xC2B2AE3D27D4EB4Fu ^ identity.index;
}

// The per-run state of the split: the output file of the current symbol,
// and the symbol file names and files met in this run.
class Splitter {
 public:
  Splitter(Files& files, Action action) : files_(files), action_(action) {}

  // Makes the symbol file of `symbol` file 2 when the file name changes.
  // An empty first symbol opens nothing: the write then finds no file 2
  // and raises "Bad file name or number".
  //
  // A file met for the first time is closed when the name changes, so
  // that grouped data (each symbol once) opens, writes and closes each file
  // in turn and a failure shows where it always did. A file met again shows
  // that the symbols take turns (a download sorted by date): it is kept
  // from then on with its buffered lines, open or not (OutputCache), until
  // the end of the run.
  void Select(std::string_view symbol) {
    const NameKey key = KeyOf(symbol);
    if (name_ == kNoSlot ? symbol.empty() : key == names_[name_].key) return;
    if (met_again_) {
      files_.KeepOutput(names_[name_].file);
    } else if (name_ != kNoSlot) {
      files_.CloseOutputOf(names_[name_].file);
    }
    const std::uint32_t from = name_;
    if (const std::uint32_t guessed = Guess(from, key); guessed != kNoSlot) {
      Resume(guessed);
      return;
    }
    Find(symbol, key);
    if (from != kNoSlot) names_[from].next = name_;
  }

 private:
  // A symbol file name met in this run, by its number in the order met.
  struct Name {
    NameKey key = 0;
    std::uint32_t file = kNoSlot;  // its file's slot among the kept files
    std::uint32_t next = kNoSlot;  // the name that followed it last time
  };

  // Downloads sorted by date meet the symbols in the same turn every day:
  // the name that followed `from` last time, by its key, and else the one
  // that followed that one, for a symbol that misses a day. The skipped
  // name stays the one expected after `from`, for the day it trades again;
  // one that no longer trades costs a second look from then on. kNoSlot
  // when neither is `key`: the name is then looked up.
  std::uint32_t Guess(std::uint32_t from, NameKey key) const {
    if (from == kNoSlot) return kNoSlot;
    const std::uint32_t next = names_[from].next;
    if (next == kNoSlot || names_[next].key == key) return next;
    const std::uint32_t after = names_[next].next;
    return after != kNoSlot && names_[after].key == key ? after : kNoSlot;
  }

  void Find(std::string_view symbol, NameKey key) {
    CheckSymbolFileName(symbol);
    const auto same_key = [&](std::uint32_t name) { return names_[name].key == key; };
    if (const std::uint32_t found = by_key_.Find(key, same_key); found != kNoSlot) {
      Resume(found);
      return;
    }
    const auto name = static_cast<std::uint32_t>(names_.size());
    names_.Add() = Name{key, kNoSlot, kNoSlot};
    by_key_.Add(key, name, [&](std::uint32_t n) { return names_[n].key; });
    // A new name may be a second name (a link) of a file met under another
    // one: it is that file, appended to, never emptied or opened twice. The
    // open tells, before it empties or locks the file.
    std::uint32_t same = kNoSlot;
    const common::FileSystem::KnownFile met = [&](const common::FileIdentity& identity) {
      const auto same_file = [&](std::uint32_t file) { return identities_[file] == identity; };
      same = by_identity_.Find(HashOf(identity), same_file);
      return same != kNoSlot;
    };
    const SymbolFileName file_name(key);
    const bool opened = action_ == Action::kCreate
                            ? files_.CreateOutputUnlessKnown(file_name.text(), met)
                            : files_.AppendOutputUnlessKnown(file_name.text(), met);
    if (!opened) {
      names_[name].file = same;
      Resume(name);
      return;
    }
    const auto file = static_cast<std::uint32_t>(identities_.size());
    identities_.Add();
    names_[name].file = file;
    name_ = name;
    met_again_ = false;
    if (const auto opened_file = files_.output().Identity()) {
      identities_[file] = *opened_file;
      by_identity_.Add(HashOf(*opened_file), file,
                       [&](std::uint32_t f) { return HashOf(identities_[f]); });
    }
  }

  // A file met before: file 2 again, kept open or with its lines kept, or
  // appended to (never emptied again).
  void Resume(std::uint32_t name) {
    name_ = name;
    met_again_ = true;
    const std::uint32_t file = names_[name].file;
    files_.ResumeOutput(file, SymbolFileName(names_[name].key).text(), identities_[file]);
  }

  Files& files_;
  Action action_;
  // A symbol file met again in this run is appended to, so that no record
  // of the run is lost (symbols that come back, share a prefix or differ
  // only in letter case).
  common::ChunkedArray<Name> names_;
  common::SlotTable by_key_;
  // Which file each slot is, when the file system tells, for the names not
  // met yet.
  common::ChunkedArray<common::FileIdentity> identities_;
  common::SlotTable by_identity_;
  bool met_again_ = false;        // of the current file 2
  std::uint32_t name_ = kNoSlot;  // of the current file 2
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

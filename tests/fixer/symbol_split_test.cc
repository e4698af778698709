#include "fixer/symbol_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fixer/context.h"
#include "fixer/error.h"
#include "fixer/output_cache.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fixer_rig.h"

namespace fixer {
namespace {

using testing_support::FakeConsole;
using testing_support::FakeFileSystem;
using testing_support::FixerRig;
using testing_support::RunAndCatch;

constexpr std::string_view kCrLf = "\r\n";
constexpr char kSub = '\x1a';

// A download record of `symbol` whose columns 2 to 8 are n, n+1, ... n+6.
std::string Record(std::string_view symbol, int n) {
  // Built by appending: GCC 12 warns falsely about "literal" + string.
  std::string line(1, '"');
  line.append(symbol).push_back('"');
  for (int i = 0; i < 7; ++i) line.append(",").append(std::to_string(n + i));
  return line.append(kCrLf);
}

// The symbol file line of that record: columns 2, 7, 4, 5, 6, 3, 8.
std::string Line(int n) {
  const int order[] = {0, 5, 2, 3, 4, 1, 6};
  std::string line;
  for (int i : order) {
    if (!line.empty()) line.push_back(',');
    line.append(std::to_string(n + i));
  }
  return line.append(kCrLf);
}

struct Rig : FixerRig {
  Rig() : FixerRig(FakeConsole(), "the split runs no command") {}
  // Runs `action`; the code it raised, if any. After a failure the files
  // are closed the way the fatal report closes them.
  std::optional<ErrorCode> Run(void (*action)(Context&)) {
    const std::optional<ErrorCode> code = RunAndCatch(
        [&] { action(context); }, [&](const FatalError&) { context.files.CloseAllForReport(); });
    if (!code) {
      EXPECT_EQ(files.open_files(), 0) << "files left open";
    }
    return code;
  }
  std::string File(std::string_view name) const {
    return files.Contents(name).value_or("<missing>");
  }
};

TEST(SymbolSplitTest, EmptyDownloadTouchesNoSymbolFile) {
  for (std::string_view data : {std::string_view(""), std::string_view("\x1a\"ABC\",1\r\n")}) {
    for (auto action : {&CreateFiles, &UpdateFiles}) {
      Rig rig;
      rig.files.SetFile("data.out", data);
      EXPECT_EQ(rig.Run(action), std::nullopt);
      EXPECT_EQ(rig.files.Names(), std::vector<std::string>{"data.out"});
    }
  }
}

TEST(SymbolSplitTest, MissingDownloadFile) {
  Rig rig;
  EXPECT_EQ(rig.Run(&CreateFiles), ErrorCode::kFileNotFound);
  EXPECT_EQ(rig.Run(&UpdateFiles), ErrorCode::kFileNotFound);
}

// A pipe or a device under the download file's name is refused before it
// is read: it could wait for a writer, or never end.
TEST(SymbolSplitTest, ADownloadFileThatIsNoOrdinaryFileIsRefused) {
  Rig rig;
  rig.files.SetDevice("DATA.OUT");
  EXPECT_EQ(rig.Run(&CreateFiles), ErrorCode::kPathFileAccessError);
  EXPECT_EQ(rig.Run(&UpdateFiles), ErrorCode::kPathFileAccessError);
  EXPECT_TRUE(rig.files.Names().empty());
}

TEST(SymbolSplitTest, RecordsGoToTheFileOfTheirSymbol) {
  Rig rig;
  rig.files.SetFile("data.out", Record("ABC", 1) + Record("ABC", 11) + Record("DEF", 21));
  rig.files.SetFile("DEF.ASC", "old\r\n");
  EXPECT_EQ(rig.Run(&CreateFiles), std::nullopt);
  EXPECT_EQ(rig.File("ABC.ASC"), Line(1) + Line(11));
  EXPECT_EQ(rig.File("DEF.ASC"), Line(21));
  // Grouped records open their file once.
  const auto& calls = rig.files.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "create ABC.ASC"), 1);
}

// Symbols of every length that differ in one byte, taking turns: each
// record goes to the file of its own symbol, and where the two share a
// file name (a difference past the sixth byte) that file goes on, every
// line in it once and in order, without being opened again.
TEST(SymbolSplitTest, SymbolsThatDifferInOneByteTakeTurns) {
  for (std::size_t length : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 24}) {
    for (std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      std::string first(length, 'A');
      std::string second = first;
      second[at] = 'B';
      SCOPED_TRACE(first + " " + second);
      Rig rig;
      rig.files.SetFile("data.out", Record(first, 1) + Record(second, 11) + Record(first, 21) +
                                        Record(second, 31));
      EXPECT_EQ(rig.Run(&CreateFiles), std::nullopt);
      const std::string first_file = first.substr(0, 6) + ".ASC";
      const std::string second_file = second.substr(0, 6) + ".ASC";
      if (first_file != second_file) {
        EXPECT_EQ(rig.File(first_file), Line(1) + Line(21));
        EXPECT_EQ(rig.File(second_file), Line(11) + Line(31));
      } else {
        EXPECT_EQ(rig.File(first_file), Line(1) + Line(11) + Line(21) + Line(31));
        const auto& calls = rig.files.calls();
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [&](const std::string& call) {
                                  return call.find(first_file) != std::string::npos &&
                                         call.rfind("open", 0) == 0;
                                }),
                  0)
            << "opened again for the other symbol";
      }
    }
  }
}

TEST(SymbolSplitTest, WorkedExampleLine) {
  Rig rig;
  rig.files.SetFile("data.out", "\"ABC\",930301,12345678,0.25,-3,1234567,101.5,0.0001\r\n");
  EXPECT_EQ(rig.Run(&CreateFiles), std::nullopt);
  EXPECT_EQ(rig.File("ABC.ASC"), "930301,101.5,.25,-3,1234567,1.234568E+07,.0001\r\n");
}

// A symbol file met again in the same run keeps what the run wrote to it.
TEST(SymbolSplitTest, ReopenedFilesKeepTheRunsRecords) {
  const struct {
    const char* name;
    std::string data;
    std::string file;
    std::string create_want;
    const char* second_name = nullptr;  // a link to `file`, made first
  } kCases[] = {
      {"symbol comes back", Record("ABC", 1) + Record("DEF", 11) + Record("ABC", 21), "ABC.ASC",
       Line(1) + Line(21)},
      {"same six-character prefix", Record("ABCDEFG", 1) + Record("ABCDEFH", 11), "ABCDEF.ASC",
       Line(1) + Line(11)},
      {"letter case", Record("abc", 1) + Record("ABC", 11) + Record("aBc", 21), "ABC.ASC",
       Line(1) + Line(11) + Line(21)},
      // Before, choice 1 emptied the file again at its second name and
      // left only the SPX line.
      {"a second name of the file", Record("SP500", 1) + Record("SP500", 11) + Record("SPX", 21),
       "SP500.ASC", Line(1) + Line(11) + Line(21), "SPX.ASC"},
      {"two names taking turns",
       Record("SP500", 1) + Record("SPX", 11) + Record("SP500", 21) + Record("SPX", 31),
       "SP500.ASC", Line(1) + Line(11) + Line(21) + Line(31), "SPX.ASC"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig create;
    create.files.SetFile("data.out", c.data);
    create.files.SetFile(c.file, "old\r\n");
    if (c.second_name != nullptr) create.files.Link(c.file, c.second_name);
    EXPECT_EQ(create.Run(&CreateFiles), std::nullopt);
    EXPECT_EQ(create.File(c.file), c.create_want);

    Rig update;
    update.files.SetFile("data.out", c.data);
    update.files.SetFile(c.file, "old\r\n");
    if (c.second_name != nullptr) update.files.Link(c.file, c.second_name);
    EXPECT_EQ(update.Run(&UpdateFiles), std::nullopt);
    EXPECT_EQ(update.File(c.file), "old\r\n" + c.create_want);
  }
}

TEST(SymbolSplitTest, FileNames) {
  const struct {
    const char* name;
    std::string symbol;
    std::string file;
  } kCases[] = {
      {"letters upper-cased", "msft", "MSFT.ASC"},
      {"first six bytes", "ABCDEFGHIJ", "ABCDEF.ASC"},
      {"a point after the prefix", "ABCDEF.G", "ABCDEF.ASC"},
      {"digits and signs kept", "1-a_b$", "1-A_B$.ASC"},
      {"inner blank kept", "A B", "A B.ASC"},
      {"code page 437 bytes kept",
       "\x81"
       "bc\xE1\x7F",
       "\x81"
       "BC\xE1\x7F.ASC"},
      {"a seventh byte not taken", "ABCDE\x82Z", "ABCDE\x82.ASC"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.files.SetFile("data.out", Record(c.symbol, 1));
    EXPECT_EQ(rig.Run(&CreateFiles), std::nullopt);
    EXPECT_EQ(rig.File(c.file), Line(1));
    EXPECT_EQ(rig.files.Names().size(), 2u);
  }
}

TEST(SymbolSplitTest, RefusedNamesAreBadFileName) {
  const std::string_view kSymbols[] = {
      "ES.H",
      "../x",
      "a/b",
      "/etc",
      "a\\b",
      "C:AB",
      "x:",
      "A\"B",
      "A+",
      "A,B",
      "A;B",
      "A<B",
      "A=B",
      "A>B",
      "A[B",
      "A]B",
      "A|B",
      "A*",
      "A?",
      "\x01"
      "AB",
      "A\x1f",
  };
  for (std::string_view symbol : kSymbols) {
    SCOPED_TRACE(testing::PrintToString(std::string(symbol)));
    Rig rig;
    // Quoted, a symbol keeps its commas; one holding a double quote is
    // written unquoted instead.
    std::string data = symbol.find('"') != std::string_view::npos
                           ? std::string(symbol) + ",1,2,3,4,5,6,7\r\n"
                           : Record(symbol, 1);
    rig.files.SetFile("data.out", Record("OK", 1) + data);
    EXPECT_EQ(rig.Run(&CreateFiles), ErrorCode::kBadFileName);
    // What came before stays written; nothing else was made.
    EXPECT_EQ(rig.File("OK.ASC"), Line(1));
    EXPECT_EQ(rig.files.Names(), (std::vector<std::string>{"OK.ASC", "data.out"}));
  }
}

TEST(SymbolSplitTest, EmptySymbols) {
  // First: nothing is open for its line.
  for (auto action : {&CreateFiles, &UpdateFiles}) {
    Rig rig;
    rig.files.SetFile("data.out", Record("", 1) + Record("ABC", 11));
    EXPECT_EQ(rig.Run(action), ErrorCode::kBadFileNameOrNumber);
    EXPECT_EQ(rig.files.Names(), std::vector<std::string>{"data.out"});
  }
  // Later: the name ".ASC" is refused.
  Rig later;
  later.files.SetFile("data.out", Record("ABC", 1) + Record("", 11));
  EXPECT_EQ(later.Run(&CreateFiles), ErrorCode::kBadFileName);
  EXPECT_EQ(later.File("ABC.ASC"), Line(1));
}

TEST(SymbolSplitTest, UpdateEchoesTheFirstRecordBeforeFailing) {
  Rig rig;
  rig.files.SetFile("data.out", Record("", 1));
  rig.console.screen().SetPosition(15, 1);
  EXPECT_EQ(rig.Run(&UpdateFiles), ErrorCode::kBadFileNameOrNumber);
  EXPECT_EQ(rig.console.screen().RowText(15).substr(0, 16), "               1");
}

TEST(SymbolSplitTest, UpdateAppendsAfterOldData) {
  const struct {
    const char* name;
    std::string old_contents;
    std::string want_before_new;
  } kCases[] = {
      {"ends with a line end", "1,2\r\n", "1,2\r\n"},
      {"no final line end", "1,2", "1,2\r\n"},
      {"ends with LF alone", "1,2\n", "1,2\n"},
      {"byte 26 at the end", std::string("1,2\r\n") + kSub, "1,2\r\n"},
      {"byte 26 with old bytes after it", std::string("1,2\r\n") + kSub + "stale stale stale",
       "1,2\r\n"},
      {"byte 26 right after data without a line end", std::string("1,2") + kSub + "xx", "1,2\r\n"},
      {"empty file", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.files.SetFile("data.out", Record("ABC", 1) + Record("ABC", 11));
    rig.files.SetFile("abc.asc", c.old_contents);
    EXPECT_EQ(rig.Run(&UpdateFiles), std::nullopt);
    // The existing file keeps its spelling.
    EXPECT_EQ(rig.files.Names(), (std::vector<std::string>{"abc.asc", "data.out"}));
    EXPECT_EQ(rig.File("abc.asc"), c.want_before_new + Line(1) + Line(11));
  }
}

TEST(SymbolSplitTest, UpdateCreatesMissingFiles) {
  Rig rig;
  rig.files.SetFile("data.out", Record("XYZ", 1));
  EXPECT_EQ(rig.Run(&UpdateFiles), std::nullopt);
  EXPECT_EQ(rig.File("XYZ.ASC"), Line(1));
}

struct Placed {
  int column;
  std::string_view text;
};

// A screen row of blanks with each text placed at its column.
std::string Row(std::initializer_list<Placed> texts) {
  std::string row(80, ' ');
  for (const Placed& t : texts) row.replace(t.column - 1, t.text.size(), t.text);
  return row;
}

TEST(SymbolSplitTest, UpdateEchoLayout) {
  Rig rig;
  rig.files.SetFile("data.out",
                    "\"ABC\",930301,12345678,0.25,-3,1234567,101.5,0.0001\r\n"
                    "\"DEF\",1,2,3,4,5,6,7\r\n");
  common::Screen& screen = rig.console.screen();
  screen.SetPosition(15, 1);
  EXPECT_EQ(rig.Run(&UpdateFiles), std::nullopt);
  // The worked example: each item at the column it starts in (the blank
  // of the sign slot included).
  EXPECT_EQ(screen.RowText(15),
            Row({{1, "ABC"}, {15, " 930301 "}, {29, " 101.5 "}, {43, " .25 "}, {57, "-3 "}}));
  EXPECT_EQ(screen.RowText(16), Row({{1, " 1234567 "}, {15, " 1.234568E+07 "}, {43, " .0001 "}}));
  EXPECT_EQ(screen.RowText(17),
            Row({{1, "DEF"}, {15, " 1 "}, {29, " 6 "}, {43, " 3 "}, {57, " 4 "}}));
  EXPECT_EQ(screen.RowText(18), Row({{1, " 5 "}, {15, " 2 "}, {29, " 7 "}}));
  EXPECT_EQ(screen.row(), 19);
  EXPECT_EQ(screen.column(), 1);
}

TEST(SymbolSplitTest, UpdateEchoScrollsAndKeepsRow25) {
  Rig rig;
  std::string data;
  for (int i = 0; i < 10; ++i) data += Record(std::string("S").append(std::to_string(i)), i);
  rig.files.SetFile("data.out", data);
  common::Screen& screen = rig.console.screen();
  screen.SetPosition(25, 1);
  screen.Write("bottom");
  screen.SetPosition(15, 1);
  EXPECT_EQ(rig.Run(&UpdateFiles), std::nullopt);
  EXPECT_EQ(screen.RowText(25).substr(0, 6), "bottom");
  // Twenty echo rows from row 15: the last record's two rows are 22 and 23.
  EXPECT_EQ(screen.RowText(22).substr(0, 4), "S9  ");
  EXPECT_EQ(screen.row(), 24);
}

TEST(SymbolSplitTest, CreateWritesNothingOnTheScreen) {
  Rig rig;
  rig.files.SetFile("data.out", Record("ABC", 1));
  const std::uint64_t before = rig.console.screen().version();
  EXPECT_EQ(rig.Run(&CreateFiles), std::nullopt);
  EXPECT_EQ(rig.console.screen().version(), before);
}

TEST(SymbolSplitTest, ActionsCanRunAgain) {
  Rig rig;
  rig.files.SetFile("data.out", Record("ABC", 1));
  EXPECT_EQ(rig.Run(&CreateFiles), std::nullopt);
  EXPECT_EQ(rig.Run(&UpdateFiles), std::nullopt);
  EXPECT_EQ(rig.Run(&CreateFiles), std::nullopt);
  EXPECT_EQ(rig.File("ABC.ASC"), Line(1));
}

TEST(SymbolSplitTest, WriteFailureStopsTheRun) {
  Rig rig;
  rig.files.SetFile("data.out", Record("ABC", 1) + Record("DEF", 2));
  rig.files.FailOpen("DEF.ASC", common::OpenMode::kCreate, common::FileFault::kAccessDenied);
  EXPECT_EQ(rig.Run(&CreateFiles), ErrorCode::kPathFileAccessError);
  EXPECT_EQ(rig.File("ABC.ASC"), Line(1));
  EXPECT_EQ(rig.files.open_files(), 0);
}

std::size_t Count(const std::vector<std::string>& calls, std::string_view call) {
  return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

// A download sorted by date: the symbols take turns. The files must be
// those of the records read one file at a time, whether the kept files
// all stay open or the cache has room for two only (the least recently
// used closed and opened again), and a file met again is never emptied
// again nor given the appending rules a second time.
TEST(SymbolSplitTest, DateSortedRecordsGiveTheFilesOfGroupedOnes) {
  std::string data;
  std::string want[3];
  const char* const kSymbols[] = {"ABC", "DEF", "GHI"};
  for (int day = 0; day < 4; ++day) {
    for (int s = 0; s < 3; ++s) {
      const int n = 100 * day + 10 * s;
      data += Record(kSymbols[s], n);
      want[s] += Line(n);
    }
  }
  const std::string old_abc = std::string("1,2\r\n") + kSub + "stale";
  for (auto action : {&CreateFiles, &UpdateFiles}) {
    for (std::size_t kept : {std::size_t{2}, std::size_t{100}}) {
      SCOPED_TRACE(std::string(action == &CreateFiles ? "create" : "update") + ", kept " +
                   std::to_string(kept));
      Rig rig;
      rig.context.files.kept_outputs().SetBounds(kept, 1 << 20);
      rig.files.SetFile("data.out", data);
      rig.files.SetFile("ABC.ASC", old_abc);
      rig.files.SetFile("DEF.ASC", "1,2");
      EXPECT_EQ(rig.Run(action), std::nullopt);
      const bool update = action == &UpdateFiles;
      EXPECT_EQ(rig.File("ABC.ASC"), (update ? "1,2\r\n" : "") + want[0]);
      EXPECT_EQ(rig.File("DEF.ASC"), (update ? "1,2\r\n" : "") + want[1]);
      EXPECT_EQ(rig.File("GHI.ASC"), want[2]);
      const auto& calls = rig.files.calls();
      EXPECT_EQ(Count(calls, "create ABC.ASC"), update ? 0u : 1u);
      if (kept == 100) {
        // Opened at the first meeting, closed at the change of symbol,
        // opened again at the second and kept open to the end.
        EXPECT_EQ(Count(calls, "open-readwrite ABC.ASC"), update ? 2u : 1u);
        EXPECT_EQ(Count(calls, "close ABC.ASC"), 2u);
      }
    }
  }
}

// A history of quotes as a download sorted by date gives it: symbols
// listed and delisted over the days (some from the first day, some to the
// last), days missing for some, and numbers of every form a history holds:
// dates of 8 digits, volumes of 8 and 9 digits and prices below 1, which
// are not in written form and are rewritten, beside plain ones. The same
// records grouped by symbol (in the order of their first record) are
// split one file at a time.
struct History {
  std::string sorted;
  std::string grouped;
};

History MakeHistory(int symbols, int days, std::uint32_t seed) {
  // The engine's own numbers only: a distribution's differ between the
  // standard libraries.
  std::mt19937 random(seed);
  struct Span {
    int first;
    int last;
  };
  std::vector<Span> spans;
  for (int s = 0; s < symbols; ++s) {
    const int first = s % 3 == 0 ? 0 : static_cast<int>(random() % days);
    const int last = s % 4 == 0 ? days - 1 : first + static_cast<int>(random() % (days - first));
    spans.push_back({first, last});
  }
  std::map<int, std::string> by_symbol;
  History history;
  for (int day = 0; day < days; ++day) {
    for (int s = 0; s < symbols; ++s) {
      if (day < spans[s].first || day > spans[s].last || random() % 7 == 0) continue;
      const std::string price =
          std::to_string(random() % 200) + "." + std::to_string(random() % 1000);
      std::string record = "\"H" + std::to_string(1000 + s) + "\"," +
                           std::to_string(19930104 + day) + ",." + std::to_string(random() % 100) +
                           "," + price + ",0." + std::to_string(random() % 10000) + "," +
                           std::to_string(random() % 8) + ".125," +
                           std::to_string(10'000'000 + random() % 900'000'000) + "," +
                           std::to_string(random() % 5000) + "\r\n";
      history.sorted += record;
      by_symbol[s] += record;
    }
  }
  for (const auto& [symbol, records] : by_symbol) history.grouped += records;
  return history;
}

// Every symbol file of a split of `data` with the cache bounded as given.
std::map<std::string, std::string> SplitFiles(void (*action)(Context&), const std::string& data,
                                              std::size_t max_files, std::size_t max_buffered) {
  Rig rig;
  rig.context.files.kept_outputs().SetBounds(max_files, max_buffered);
  rig.files.SetFile("data.out", data);
  EXPECT_EQ(rig.Run(action), std::nullopt);
  std::map<std::string, std::string> files;
  for (const std::string& name : rig.files.Names()) {
    if (name != "data.out") files[name] = rig.File(name);
  }
  return files;
}

// The files of a history sorted by date are those of its records grouped,
// however few files and bytes the cache may keep: none at all, fewer files
// than the symbols trading on a day, a memory that a day's lines overfill,
// room for all, and lines of closed files in a memory of a few of them.
TEST(SymbolSplitTest, HistoriesSortedByDateGiveTheFilesOfGroupedOnes) {
  const History history = MakeHistory(/*symbols=*/40, /*days=*/60, /*seed=*/25);
  const struct {
    std::size_t max_files;
    std::size_t max_buffered;
  } kBounds[] = {{0, 1 << 20},
                 {3, 1 << 20},
                 {1000, 2 * kFirstOutputBufferSize},
                 {1000, 1 << 20},
                 // Lines kept for closed files, written out again and again.
                 {0, 2 * kSmallestKeptBufferSize},
                 {2, 4 * kSmallestKeptBufferSize}};
  for (auto action : {&CreateFiles, &UpdateFiles}) {
    const auto want = SplitFiles(action, history.grouped, 1000, 1 << 20);
    ASSERT_EQ(want.size(), 40u);
    for (const auto& bounds : kBounds) {
      SCOPED_TRACE(std::string(action == &CreateFiles ? "create" : "update") + ", files " +
                   std::to_string(bounds.max_files) + ", bytes " +
                   std::to_string(bounds.max_buffered));
      const auto got = SplitFiles(action, history.sorted, bounds.max_files, bounds.max_buffered);
      ASSERT_EQ(got.size(), want.size());
      EXPECT_TRUE(got == want) << "the files differ";
    }
  }
}

// A number field that begins with a double quote reads as 0 by the rule;
// the split notes the count of such fields and the line of the first
// record that holds one (lines counted as the reader counts them: CR LF,
// a lone CR or a lone LF; a record over two lines is named by its first),
// for standard error after the run. Quoted symbols are not numbers.
TEST(SymbolSplitTest, QuotedNumbersAreNoted) {
  const struct {
    const char* name;
    std::string data;
    std::string note;
  } kCases[] = {
      {"none", Record("ABC", 1) + Record("DEF", 2), ""},
      {"one", Record("ABC", 1) + "\"ABC\",1,2,3,\"4\",5,6,7\r\n",
       "fixer: data.out: 1 number field begins with a double quote and was read as 0, the first "
       "on line 2\n"},
      {"many, a blank before one",
       "\"930301\",\"930301\",1,2,3,4,5,6\r\n" + Record("ABC", 1) +
           "\"ABC\",1, \"2\",3,4,5,6,\"\"\r\n",
       "fixer: data.out: 3 number fields begin with a double quote and were read as 0, the first "
       "on line 1\n"},
      {"lines of every end, a record over two lines",
       Record("ABC", 1) + "\"MNO\",1,2,3\r\n4,5,6,7\r\n" +
           "\"DEF\",1,2,3,4,5,6,7\n\"GHI\",1,2,3,4,5,6,7\r" + "\"JKL\",1,2,3\r\n4,5,6,\"7\"\r\n",
       "fixer: data.out: 1 number field begins with a double quote and was read as 0, the first "
       "on line 6\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.files.SetFile("data.out", c.data);
    EXPECT_EQ(rig.Run(&CreateFiles), std::nullopt);
    EXPECT_EQ(rig.context.notes, c.note);
  }
  Rig rig;
  rig.files.SetFile("data.out", "\"ABC\",\"1\",2,3,4,5,6,7\r\n");
  EXPECT_EQ(rig.Run(&UpdateFiles), std::nullopt);
  EXPECT_EQ(rig.File("ABC.ASC"), "0,6,3,4,5,2,7\r\n");
  EXPECT_NE(rig.context.notes, "") << "choice 2 too";
}

// A failure while files are kept open: the report's closing writes out
// every kept file's lines and leaves no file open.
TEST(SymbolSplitTest, AFailureClosesTheKeptFilesWithTheirLines) {
  Rig rig;
  rig.files.SetFile("data.out", Record("ABC", 1) + Record("DEF", 2) + Record("ABC", 3) +
                                    Record("DEF", 4) + Record("ABC", 5) + Record("GHI", 6));
  rig.files.FailOpen("GHI.ASC", common::OpenMode::kCreate, common::FileFault::kAccessDenied);
  EXPECT_EQ(rig.Run(&CreateFiles), ErrorCode::kPathFileAccessError);
  EXPECT_EQ(rig.File("ABC.ASC"), Line(1) + Line(3) + Line(5));
  EXPECT_EQ(rig.File("DEF.ASC"), Line(2) + Line(4));
  EXPECT_EQ(rig.files.open_files(), 0);
}

// Symbols taking turns with no file kept open and room for a few lines:
// each file is opened again for every few lines it kept while closed, and
// holds every line once, in the order of the records, after its old ones.
TEST(SymbolSplitTest, LinesKeptForClosedFilesReachThemInOrder) {
  for (auto action : {&CreateFiles, &UpdateFiles}) {
    SCOPED_TRACE(action == &CreateFiles ? "create" : "update");
    Rig rig;
    rig.context.files.kept_outputs().SetBounds(0, 2 * kSmallestKeptBufferSize);
    std::string data;
    std::map<std::string, std::string> want;
    const std::string old = action == &UpdateFiles ? "old\r\n" : "";
    for (const char* name : {"AAA", "BBB", "CCC"}) {
      rig.files.SetFile(std::string(name) + ".ASC", "old\r\n");
      want[name] = old;
    }
    for (int day = 0; day < 100; ++day) {
      for (const char* name : {"AAA", "BBB", "CCC"}) {
        const int n = 10 * (3 * day + (name[0] - 'A'));
        data += Record(name, n);
        want[name] += Line(n);
      }
    }
    rig.files.SetFile("data.out", data);
    EXPECT_EQ(rig.Run(action), std::nullopt);
    for (const auto& [name, lines] : want) {
      EXPECT_EQ(rig.File(name + ".ASC"), lines) << name;
      const auto& calls = rig.files.calls();
      EXPECT_GT(std::count(calls.begin(), calls.end(), "open-readwrite " + name + ".ASC"), 10)
          << name << ": its kept lines written out in many turns";
    }
  }
}

}  // namespace
}  // namespace fixer

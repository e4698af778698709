// The programs under test against this build's own, native ones: on the
// same inputs they leave the same files, byte for byte, and the same
// screens, cell for cell. It matters where the programs under test are
// built for another system (the Windows .exe files, run under Wine); where
// they are this build's own there is nothing to compare and the tests skip.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace {

using testing_support::kFixerBinary;
using testing_support::kNativeFixerBinary;
using testing_support::kNativeQuarlenBinary;
using testing_support::kQuarlenBinary;
using testing_support::kSourceRoot;
using testing_support::PaneIn;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::TmuxCursor;
using testing_support::TmuxScreen;
using testing_support::TmuxTerminal;

#define SKIP_WITHOUT_A_SECOND_BUILD(native, under_test)             \
  if (std::string(native) == std::string(under_test)) {             \
    GTEST_SKIP() << "the programs under test are this build's own"; \
  }

// The menu waits for a choice, its entry empty.
bool MenuWaits(const TmuxScreen& s) {
  return s.at(1, 1).ch == "╔" && s.cursor == TmuxCursor{14, 55, true} && s.Span(14, 55, 1) == " ";
}

bool ReportWaits(const TmuxScreen& s) { return s.Contains("Hit any key to return to system"); }

enum class Inputs {
  kNone,
  kDemo,       // the demo folder's download file and bond file
  kGenerated,  // a download file of symbols beyond ASCII, and symbol files
               // the user has under the host's spelling of their names
};

// Symbols that code page 437 gives and ASCII does not: bytes 128 to 255 and
// 127, names that differ only in the case of A to Z (one file), and as many
// more drawn at random from every byte a symbol file name may hold. Letters
// beyond ASCII that differ only in case (e acute, E acute) are left out as
// a pair: the Windows file system takes them for one name, POSIX for two.
std::vector<std::string> Symbols() {
  std::vector<std::string> symbols = {
      "\x82T\xDB", "\x82t\xdb", "abc", "ABC", "A\x7F", "\x7F", "\xE1\xB0\xFF", "Q\x80\x81\x9A\xA5"};
  std::string alphabet = "0123456789-_$!#&ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (int code = 127; code < 256; ++code) alphabet.push_back(static_cast<char>(code));
  std::mt19937 random(437);
  std::uniform_int_distribution<std::size_t> length(1, 8);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int i = 0; i < 24; ++i) {
    std::string symbol;
    for (std::size_t n = length(random); n > 0; --n) symbol.push_back(alphabet[pick(random)]);
    symbols.push_back(symbol);
  }
  return symbols;
}

// Two records of each symbol, the symbols in turn, so that each file is
// opened more than once.
std::string GeneratedDownload() {
  const std::vector<std::string> symbols = Symbols();
  std::string download;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      const std::string n = std::to_string(i);
      download += "\"" + symbols[i] + "\",93030" + std::to_string(pass + 1) + ",1" + n + "00," + n +
                  ".25,1" + n + ".5," + n + ".125,10" + n + ",4" + n + "\r\n";
    }
  }
  return download;
}

// The files a run starts with.
void PutInputs(const TempDir& dir, Inputs inputs) {
  if (inputs == Inputs::kDemo) {
    for (const char* name : {"data.out", "tr.asc"}) {
      const auto bytes = ReadFile(std::string(kSourceRoot) + "/demo/" + name);
      ASSERT_TRUE(bytes.has_value()) << name;
      dir.Write(name, *bytes);
    }
  } else if (inputs == Inputs::kGenerated) {
    dir.Write("data.out", GeneratedDownload());
    // éT█ and ⌂ as the host spells them (in UTF-8 here, the same characters
    // in UTF-16 on Windows), in other letter cases than the programs'.
    dir.Write("\xc3\xa9t\xe2\x96\x88.asc", "old \xc3\xa9T\xe2\x96\x88\r\n");
    dir.Write("A\x7F.Asc", "old A\x7F\r\n");
    dir.Write("\xe2\x8c\x82.ASC", "the house glyph: no symbol's file\r\n");
  }
}

// Runs `binary` in `dir`, types each choice with Enter, and returns the
// screen at the start and after each choice (the menu back, the report, or
// the end); a report is ended with a key, and its last screen added.
std::vector<TmuxScreen> RunChoices(const std::string& binary, const TempDir& dir,
                                   const std::vector<std::string>& choices) {
  std::vector<TmuxScreen> screens;
  TmuxTerminal term({binary}, PaneIn(dir.path()));
  if (!term.WaitFor(MenuWaits)) {
    ADD_FAILURE() << binary << ": no menu\n" << term.last().Text();
    return screens;
  }
  screens.push_back(term.WaitStable());
  for (const std::string& choice : choices) {
    term.SendText(choice);
    const auto echoed = [&](const TmuxScreen& s) { return s.Span(14, 55, 1) == choice; };
    if (!term.WaitFor(echoed)) ADD_FAILURE() << binary << ": no echo\n" << term.last().Text();
    term.SendKeys({"Enter"});
    if (choice == "6") {
      EXPECT_TRUE(term.WaitExit()) << binary << "\n" << term.last().Text();
      screens.push_back(term.Capture());
      return screens;
    }
    const auto settled = [](const TmuxScreen& s) { return MenuWaits(s) || ReportWaits(s); };
    if (!term.WaitFor(settled)) ADD_FAILURE() << binary << ": stuck\n" << term.last().Text();
    screens.push_back(term.WaitStable());
    if (ReportWaits(screens.back())) {
      // The report discards the keys typed during its pause.
      for (int i = 0; i < 20 && !term.Exited(); ++i) {
        term.SendText("x");
        term.WaitExit(std::chrono::seconds(1));
      }
      EXPECT_TRUE(term.Exited()) << binary;
      screens.push_back(term.Capture());
      return screens;
    }
  }
  return screens;
}

// Each file of the folder, by name, with its bytes.
std::map<std::string, std::string> Files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.Names()) files[name] = dir.Read(name).value_or("");
  return files;
}

// The screen as the user sees it: a hidden cursor has no place (a console
// drawn on a terminal, Wine's, does not move the terminal's cursor while
// it is hidden).
TmuxScreen AsSeen(TmuxScreen screen) {
  if (!screen.cursor.visible) screen.cursor = TmuxCursor{0, 0, false};
  return screen;
}

void ExpectSameScreens(const std::vector<TmuxScreen>& native,
                       const std::vector<TmuxScreen>& under_test) {
  ASSERT_EQ(native.size(), under_test.size());
  for (std::size_t i = 0; i < native.size(); ++i) {
    SCOPED_TRACE("screen " + std::to_string(i));
    EXPECT_EQ(AsSeen(native[i]), AsSeen(under_test[i]))
        << "native, cursor " << testing::PrintToString(native[i].cursor) << ":\n"
        << native[i].Text() << "under test, cursor " << testing::PrintToString(under_test[i].cursor)
        << ":\n"
        << under_test[i].Text();
  }
}

TEST(SameAsNativeEndToEnd, FixerChoicesLeaveTheSameFilesAndScreens) {
  SKIP_WITHOUT_TMUX();
  SKIP_WITHOUT_A_SECOND_BUILD(kNativeFixerBinary, kFixerBinary);
  const struct {
    const char* name;
    Inputs inputs;
    std::vector<std::string> choices;
  } kRuns[] = {
      {"create, bond fix, end", Inputs::kDemo, {"1", "5", "6"}},
      {"update, bond fix, end", Inputs::kDemo, {"2", "5", "6"}},
      {"a fatal report: no download file", Inputs::kNone, {"2"}},
      {"symbols beyond ASCII: create, end", Inputs::kGenerated, {"1", "6"}},
      {"symbols beyond ASCII: update twice, end", Inputs::kGenerated, {"2", "2", "6"}},
  };
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.name);
    TempDir native_dir;
    TempDir under_test_dir;
    PutInputs(native_dir, run.inputs);
    PutInputs(under_test_dir, run.inputs);
    const auto native = RunChoices(kNativeFixerBinary, native_dir, run.choices);
    const auto under_test = RunChoices(kFixerBinary, under_test_dir, run.choices);
    ExpectSameScreens(native, under_test);
    EXPECT_EQ(Files(native_dir), Files(under_test_dir));
  }
}

TEST(SameAsNativeEndToEnd, QuarlenLeavesTheSameFileAndScreen) {
  SKIP_WITHOUT_TMUX();
  SKIP_WITHOUT_A_SECOND_BUILD(kNativeQuarlenBinary, kQuarlenBinary);
  std::string csv;
  for (int i = 1; i <= 25; ++i) csv += "\"r" + std::to_string(i) + ", x\",y\r\n\r\n";
  std::vector<TmuxScreen> screens;
  std::vector<std::map<std::string, std::string>> files;
  for (const char* binary : {kNativeQuarlenBinary, kQuarlenBinary}) {
    TempDir dir;
    dir.Write("in.csv", csv);
    TmuxTerminal term(
        {"sh", "-c", std::string("printf 'before\\r\\n'; exec ") + binary + " in.csv out.txt"},
        PaneIn(dir.path()));
    EXPECT_TRUE(term.WaitExit()) << binary << "\n" << term.last().Text();
    EXPECT_EQ(0, term.exit_status()) << binary;
    screens.push_back(term.Capture());
    files.push_back(Files(dir));
  }
  ExpectSameScreens({screens[0]}, {screens[1]});
  EXPECT_EQ(files[0], files[1]);
}

}  // namespace

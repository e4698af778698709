// The programs under test against this build's own, native ones: on the
// same inputs they leave the same files, byte for byte, and the same
// screens, cell for cell. It matters where the programs under test are
// built for another system (the Windows .exe files, run under Wine); where
// they are this build's own there is nothing to compare and the tests skip.

#include <gtest/gtest.h>

#include <map>
#include <string>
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

// The files a run starts with: the demo folder's download file and bond
// file, when `with_data`.
void PutInputs(const TempDir& dir, bool with_data) {
  if (!with_data) return;
  for (const char* name : {"data.out", "tr.asc"}) {
    const auto bytes = ReadFile(std::string(kSourceRoot) + "/demo/" + name);
    ASSERT_TRUE(bytes.has_value()) << name;
    dir.Write(name, *bytes);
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
    bool with_data;
    std::vector<std::string> choices;
  } kRuns[] = {
      {"create, bond fix, end", true, {"1", "5", "6"}},
      {"update, bond fix, end", true, {"2", "5", "6"}},
      {"a fatal report: no download file", false, {"2"}},
  };
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.name);
    TempDir native_dir;
    TempDir under_test_dir;
    PutInputs(native_dir, run.with_data);
    PutInputs(under_test_dir, run.with_data);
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

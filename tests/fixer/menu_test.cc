#include "fixer/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fixer/context.h"
#include "fixer/error.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fixer_rig.h"
#include "tests/support/screen_rows.h"

namespace fixer {
namespace {

using common::CharKey;
using common::CtrlKey;
using common::Key;
using common::KeyCode;
using common::NamedKey;
using testing_support::FakeConsole;
using testing_support::FakeFileSystem;
using testing_support::FixerRig;
using testing_support::PaddedRow;
using testing_support::TypeKeys;

const Key kEnter = NamedKey(KeyCode::kEnter);
const Key kBreak = CtrlKey('C');

// Records each command and what the screen looked like when it started.
class FakeCommand : public common::CommandProcessor {
 public:
  void Watch(const common::Screen& screen) { screen_ = &screen; }
  common::CommandResult Run(std::string_view command) override {
    commands.emplace_back(command);
    positions.push_back({screen_->row(), screen_->column()});
    row_one_at_run.push_back(screen_->RowText(1));
    row_eight_at_run.push_back(screen_->RowText(8));
    return result;
  }
  std::vector<std::string> commands;
  std::vector<common::Position> positions;
  std::vector<std::string> row_one_at_run;
  std::vector<std::string> row_eight_at_run;
  common::CommandResult result;

 private:
  const common::Screen* screen_ = nullptr;
};

// One record of the symbol ABC, so that choices 1 and 2 leave a trace.
constexpr std::string_view kOneRecord = "\"ABC\",1,2,3,4,5,6,7\r\n";

// The command processor, made ahead of the rig that runs commands on it.
struct CommandFirst {
  FakeCommand command;
};

struct Rig : CommandFirst, FixerRig {
  explicit Rig(FakeConsole c) : FixerRig(std::move(c), "", &command) {
    command.Watch(console.screen());
    files.SetFile("data.out", kOneRecord);
  }
  // Runs the menu to its end: the MenuEnd it returned, or the code raised.
  std::variant<MenuEnd, ErrorCode> Run() { return ContextRig::Run(MainMenu); }
  const common::Screen& screen() { return console.screen(); }
  bool Called(std::string_view call) const {
    const auto& calls = files.calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
};

std::vector<Key> Keys(std::string_view text, std::vector<Key> tail) {
  std::vector<Key> keys = TypeKeys(text);
  keys.insert(keys.end(), tail.begin(), tail.end());
  return keys;
}

// Each entry typed and ended with Enter, then the keys of `tail`.
std::vector<Key> Entries(std::vector<std::string_view> entries, std::vector<Key> tail) {
  std::vector<Key> keys;
  for (std::string_view e : entries) {
    for (const Key& k : TypeKeys(e)) keys.push_back(k);
    keys.push_back(kEnter);
  }
  keys.insert(keys.end(), tail.begin(), tail.end());
  return keys;
}

// The text of `row` from `column` on, `length` characters.
std::string At(const common::Screen& screen, int row, int column, std::size_t length) {
  return screen.RowText(row).substr(static_cast<std::size_t>(column - 1), length);
}

// A row inside the frame: `inner` from column 2 on, padded to column 79.
std::string Framed(std::string_view inner) {
  std::string row(1, '\xBA');
  row.append(inner.substr(0, 78));
  row.resize(79, ' ');
  row.push_back('\xBA');
  return row;
}

// The frame's rows as bytes: row 1, a middle row, row 25.
const std::string kFrameTop = "\xC9" + std::string(78, '\xCD') + "\xBB";
const std::string kFrameMiddle = "\xBA" + std::string(78, ' ') + "\xBA";
const std::string kFrameBottom = "\xC8" + std::string(78, '\xCD') + "\xBC";

enum class Outcome {
  kCreate,
  kUpdate,
  kBatch,
  kShell,
  kBond,
  kNotice,
  kOutOfRange,
  kLeave,
  kRefused
};

const char* OutcomeName(Outcome o) {
  static const char* const kNames[] = {"create", "update",       "batch", "shell",  "bond",
                                       "notice", "out of range", "leave", "refused"};
  return kNames[static_cast<int>(o)];
}

// Types `entry` and Enter, then breaks off at the next entry, and tells
// from what was left what the menu made of the entry.
Outcome Decide(std::string_view entry) {
  Rig rig(FakeConsole(Keys(entry, {kEnter, kBreak})));
  const auto end = rig.Run();
  if (const auto* menu_end = std::get_if<MenuEnd>(&end)) {
    return *menu_end == MenuEnd::kLeave ? Outcome::kLeave : Outcome::kNotice;
  }
  const ErrorCode code = std::get<ErrorCode>(end);
  if (rig.Called("open-read tr.asc -> 1")) return Outcome::kBond;
  EXPECT_EQ(code, ErrorCode::kBreak);
  if (rig.Called("create ABC.ASC")) return Outcome::kCreate;
  if (rig.Called("open-readwrite ABC.ASC")) return Outcome::kUpdate;
  if (rig.command.commands == std::vector<std::string>{"datafix.bat"}) {
    return Outcome::kBatch;
  }
  if (rig.command.commands == std::vector<std::string>{""}) return Outcome::kShell;
  // Row 16, or 17 after the message of a number that does not fit.
  if (At(rig.screen(), 16, 1, 15) == "Redo from start" ||
      At(rig.screen(), 17, 1, 15) == "Redo from start") {
    return Outcome::kRefused;
  }
  EXPECT_EQ(rig.screen().at(1, 1).ch, ' ') << "no action, and the frame still there";
  return Outcome::kOutOfRange;
}

TEST(MenuTest, ChoiceDecision) {
  const struct {
    std::string_view entry;
    Outcome want;
  } kCases[] = {
      {"1", Outcome::kCreate},         {"1.0", Outcome::kCreate},
      {"+1", Outcome::kCreate},        {"1E0", Outcome::kCreate},
      {"0.1D1", Outcome::kCreate},     {"&H1", Outcome::kCreate},
      {"1!", Outcome::kCreate},        {" 1 ", Outcome::kCreate},
      {"\t1\t", Outcome::kCreate},     {"1 2", Outcome::kOutOfRange},
      {"2", Outcome::kUpdate},         {"3", Outcome::kBatch},
      {"4", Outcome::kShell},          {"5", Outcome::kBond},
      {"6", Outcome::kNotice},         {"6.0", Outcome::kNotice},
      {"2.5", Outcome::kLeave},        {"5.9", Outcome::kLeave},
      {"1.5", Outcome::kLeave},        {"3.9999", Outcome::kLeave},
      {"7", Outcome::kOutOfRange},     {"-3", Outcome::kOutOfRange},
      {"0", Outcome::kOutOfRange},     {"", Outcome::kOutOfRange},
      {"   ", Outcome::kOutOfRange},   {"0.999", Outcome::kOutOfRange},
      {"6.001", Outcome::kOutOfRange}, {"&O7", Outcome::kOutOfRange},
      {"abc", Outcome::kRefused},      {"3x", Outcome::kRefused},
      {"3,4", Outcome::kRefused},      {"3,", Outcome::kRefused},
      {",", Outcome::kRefused},        {"1E39", Outcome::kRefused},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("entry \"" + std::string(c.entry) + "\"");
    const Outcome got = Decide(c.entry);
    EXPECT_EQ(got, c.want) << OutcomeName(got) << " instead of " << OutcomeName(c.want);
  }
}

TEST(MenuTest, MenuScreen) {
  Rig rig(FakeConsole({kBreak}));
  ASSERT_EQ(std::get<ErrorCode>(rig.Run()), ErrorCode::kBreak);
  const common::Screen& s = rig.screen();
  const std::vector<std::string> want = {
      kFrameTop,
      kFrameMiddle,
      kFrameMiddle,
      kFrameMiddle,
      Framed(std::string(29, ' ') + "Tallyquin Convertor "),
      Framed(std::string(36, ' ') + "V1.0"),
      kFrameMiddle,
      Framed(std::string(25, ' ') + "Create Files ----------1.)"),
      Framed(std::string(25, ' ') + "Update Files ----------2.)"),
      Framed(std::string(25, ' ') + "Tab Space Files -------3.)"),
      Framed(std::string(25, ' ') + "DOS Shell -------------4.)"),
      Framed(std::string(25, ' ') + "Bond Fix --------------5.)"),
      kFrameMiddle,
      Framed(std::string(30, ' ') + " --- Exit ---     6.)? "),
  };
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE(row);
    const std::string expected =
        row == 25 ? kFrameBottom
                  : (row <= static_cast<int>(want.size()) ? want[row - 1] : kFrameMiddle);
    EXPECT_EQ(s.RowText(row), expected);
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(s.at(row, column).fg, 15) << "column " << column;
      ASSERT_EQ(s.at(row, column).bg, 5) << "column " << column;
    }
  }
  // The digits stand in column 50; the entry starts in column 55.
  EXPECT_EQ(s.at(8, 50).ch, '1');
  EXPECT_EQ(s.at(14, 50).ch, '6');
  EXPECT_EQ(s.row(), 14);
  EXPECT_EQ(s.column(), 55);
  EXPECT_TRUE(rig.console.cursor_visible_at_read());
  EXPECT_EQ(rig.console.cursor_shape_at_read(), common::CursorShape::kUnderline);
  EXPECT_FALSE(s.cursor_visible());
}

TEST(MenuTest, DrawFrameSmallBoxAndNoMiddleRows) {
  common::Screen s;
  DrawFrame(s, 3, 6, 2, 4);
  EXPECT_EQ(At(s, 2, 3, 4), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(At(s, 3, 3, 4), "\xBA  \xBA");
  EXPECT_EQ(At(s, 4, 3, 4), "\xC8\xCD\xCD\xBC");
  // The run on the bottom row is the last write, with no line end.
  EXPECT_EQ(s.row(), 4);
  EXPECT_EQ(s.column(), 6);
  common::Screen flat;
  DrawFrame(flat, 1, 2, 1, 2);
  EXPECT_EQ(At(flat, 1, 1, 3), "\xC9\xBB ");
  EXPECT_EQ(At(flat, 2, 1, 3), "\xC8\xBC ");
}

TEST(MenuTest, RefusedEntryAsksAgainBelow) {
  Rig rig(FakeConsole(Keys("abc", {kEnter, kBreak})));
  ASSERT_EQ(std::get<ErrorCode>(rig.Run()), ErrorCode::kBreak);
  const common::Screen& s = rig.screen();
  EXPECT_EQ(At(s, 14, 32, 26), " --- Exit ---     6.)? abc");
  EXPECT_EQ(s.RowText(15), kFrameMiddle);
  // "Redo from start" and the prompt again take column 1, over the frame.
  EXPECT_EQ(s.RowText(16), PaddedRow("Redo from start").substr(0, 79) + "\xBA");
  EXPECT_EQ(s.RowText(17), PaddedRow(" --- Exit ---     6.)? ").substr(0, 79) + "\xBA");
  EXPECT_EQ(s.row(), 17);
  EXPECT_EQ(s.column(), 24);
}

TEST(MenuTest, OverflowAndTypeMismatchNamedBeforeRedo) {
  const struct {
    std::string_view entry;
    std::string_view message;
  } kCases[] = {{"1E39", "Overflow"}, {"1.5%", "Type mismatch"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.entry);
    Rig rig(FakeConsole(Keys(c.entry, {kEnter, kBreak})));
    ASSERT_EQ(std::get<ErrorCode>(rig.Run()), ErrorCode::kBreak);
    const common::Screen& s = rig.screen();
    EXPECT_EQ(At(s, 14, 53, 2 + c.entry.size()), "? " + std::string(c.entry));
    EXPECT_EQ(s.RowText(15), kFrameMiddle);
    EXPECT_EQ(At(s, 16, 1, c.message.size() + 1), std::string(c.message) + " ");
    EXPECT_EQ(At(s, 17, 1, 16), "Redo from start ");
    EXPECT_EQ(At(s, 18, 1, 23), " --- Exit ---     6.)? ");
  }
}

TEST(MenuTest, RefusalsScrollRowsOneTo24Only) {
  // Each refusal takes three rows: after four "Redo from start" would stand
  // on row 25 and the prompt on row 26, so rows 1 to 24 have scrolled up
  // twice.
  Rig rig(FakeConsole(Entries({"x", "x", "x", "x"}, {kBreak})));
  ASSERT_EQ(std::get<ErrorCode>(rig.Run()), ErrorCode::kBreak);
  const common::Screen& s = rig.screen();
  EXPECT_EQ(At(s, 24, 1, 23), " --- Exit ---     6.)? ");
  EXPECT_EQ(At(s, 23, 1, 16), "Redo from start ");
  EXPECT_EQ(s.RowText(25), kFrameBottom);
  // The top of the frame and "Tallyquin" (row 5) went with the scrolling.
  EXPECT_EQ(At(s, 3, 31, 20), "Tallyquin Convertor ");
  EXPECT_EQ(s.row(), 24);
}

TEST(MenuTest, OutOfRangeRedrawsTextsWithoutFrame) {
  Rig rig(FakeConsole(Keys("7", {kEnter, kBreak})));
  ASSERT_EQ(std::get<ErrorCode>(rig.Run()), ErrorCode::kBreak);
  const common::Screen& s = rig.screen();
  EXPECT_EQ(s.RowText(1), PaddedRow(""));
  EXPECT_EQ(s.RowText(5), PaddedRow(std::string(30, ' ') + "Tallyquin Convertor "));
  EXPECT_EQ(s.RowText(12), PaddedRow(std::string(26, ' ') + "Bond Fix --------------5.)"));
  EXPECT_EQ(s.RowText(14), PaddedRow(std::string(31, ' ') + " --- Exit ---     6.)? "));
  EXPECT_EQ(s.RowText(15), PaddedRow(""));
  EXPECT_EQ(s.RowText(25), PaddedRow(""));
  EXPECT_EQ(s.at(25, 80).bg, 5);
}

TEST(MenuTest, OutOfRangeThenOneBringsTheFrameBack) {
  Rig rig(FakeConsole(Keys("0", {kEnter, CharKey('1'), kEnter, kBreak})));
  ASSERT_EQ(std::get<ErrorCode>(rig.Run()), ErrorCode::kBreak);
  EXPECT_TRUE(rig.Called("create ABC.ASC"));
  EXPECT_EQ(rig.files.Contents("ABC.ASC"), "1,6,3,4,5,2,7\r\n");
  EXPECT_EQ(rig.screen().RowText(1), kFrameTop);
  EXPECT_EQ(rig.screen().RowText(25), kFrameBottom);
}

TEST(MenuTest, ChoiceSixLeavesTheNotice) {
  Rig rig(FakeConsole(Keys("6", {kEnter})));
  ASSERT_EQ(std::get<MenuEnd>(rig.Run()), MenuEnd::kClosingNotice);
  const common::Screen& s = rig.screen();
  const struct {
    int row;
    int column;
    std::string_view text;
  } kTexts[] = {
      {7, 13, "This utility is free. If you find this program useful or have"},
      {9, 13, "any questions, please call Gulmoor BBS at (555) 014-2368."},
      {13, 33, "Nortamp 14.5a/2"},
      {14, 30, "2 Nodes - 14.4 v32bis"},
      {15, 16, "Daily Futures Quotes in MetaStock and ASCII Formats"},
      {16, 19, "Large Selection of Current Shareware Programs"},
  };
  for (const auto& t : kTexts) {
    SCOPED_TRACE(t.row);
    const std::string row = std::string(t.column - 2, ' ') + std::string(t.text);
    EXPECT_EQ(s.RowText(t.row), Framed(row));
  }
  EXPECT_EQ(s.at(9, 69).ch, '.');
  EXPECT_EQ(s.RowText(1), kFrameTop);
  EXPECT_EQ(s.RowText(25), kFrameBottom);
  EXPECT_EQ(s.RowText(8), kFrameMiddle);
  EXPECT_EQ(s.row(), 17);
  EXPECT_EQ(s.column(), 1);
}

TEST(MenuTest, LeaveCaseClearsAndReturns) {
  Rig rig(FakeConsole(Keys("2.5", {kEnter})));
  ASSERT_EQ(std::get<MenuEnd>(rig.Run()), MenuEnd::kLeave);
  const common::Screen& s = rig.screen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.RowText(row), PaddedRow("")) << row;
  EXPECT_EQ(s.at(13, 40).bg, 5);
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.column(), 1);
  EXPECT_FALSE(rig.Called("open-read data.out"));
}

TEST(MenuTest, ChoiceThreeRunsTheBatchBelowTheMenu) {
  Rig rig(FakeConsole(Keys("3", {kEnter, kBreak})));
  ASSERT_EQ(std::get<ErrorCode>(rig.Run()), ErrorCode::kBreak);
  ASSERT_EQ(rig.command.commands, std::vector<std::string>{"datafix.bat"});
  EXPECT_EQ(rig.console.hand_overs(), 1);
  EXPECT_EQ(rig.command.positions[0], (common::Position{15, 1}));
  EXPECT_EQ(rig.command.row_one_at_run[0], kFrameTop);
  EXPECT_EQ(rig.command.row_eight_at_run[0].substr(26, 26), "Create Files ----------1.)");
  // Back with the full set-up.
  EXPECT_EQ(rig.screen().RowText(1), kFrameTop);
  EXPECT_EQ(At(rig.screen(), 14, 32, 23), " --- Exit ---     6.)? ");
}

TEST(MenuTest, ChoiceFourClearsThenRunsTheShell) {
  Rig rig(FakeConsole(Keys("4", {kEnter, CharKey('4'), kEnter, kBreak})));
  ASSERT_EQ(std::get<ErrorCode>(rig.Run()), ErrorCode::kBreak);
  ASSERT_EQ(rig.command.commands, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(rig.console.hand_overs(), 2);
  EXPECT_EQ(rig.command.positions[0], (common::Position{1, 1}));
  EXPECT_EQ(rig.command.row_one_at_run[0], PaddedRow(""));
  EXPECT_EQ(rig.screen().RowText(1), kFrameTop);
}

TEST(MenuTest, CommandProcessorThatCannotStart) {
  const struct {
    const char* name;
    common::CommandOutcome outcome;
    std::optional<common::Position> child_cursor;
    ErrorCode want;
    common::Position position;
  } kCases[] = {
      {"no memory",
       common::CommandOutcome::kNoMemory,
       common::Position{10, 7},
       ErrorCode::kOutOfMemory,
       {10, 7}},
      {"cannot start, left on row 25",
       common::CommandOutcome::kCannotStart,
       common::Position{25, 3},
       ErrorCode::kIllegalFunctionCall,
       {24, 1}},
      {"cannot start, cursor unknown",
       common::CommandOutcome::kCannotStart,
       std::nullopt,
       ErrorCode::kIllegalFunctionCall,
       {16, 1}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig(FakeConsole(Keys("3", {kEnter})));
    rig.command.result = c.outcome;
    rig.console.set_child_cursor(c.child_cursor);
    ASSERT_EQ(std::get<ErrorCode>(rig.Run()), c.want);
    EXPECT_EQ(rig.console.hand_overs(), 1);
    EXPECT_EQ(rig.screen().row(), c.position.row);
    EXPECT_EQ(rig.screen().column(), c.position.column);
  }
}

// A batch file that fails keeps its output on the screen: one line below
// where it left the cursor says why, and the menu comes back after a key.
// One that succeeds comes back at once.
TEST(MenuTest, AFailingBatchFileWaitsForAKeyBelowItsOutput) {
  using common::CommandOutcome;
  const struct {
    const char* name;
    common::CommandResult result;
    bool present;
    std::string_view want;  // the line; empty when nothing waits
  } kCases[] = {
      {"status 3",
       {CommandOutcome::kRan, 3},
       true,
       "datafix.bat ended with status 3 - press a key for the menu"},
      {"missing",
       {CommandOutcome::kRan, 127},
       false,
       "datafix.bat not found - press a key for the menu"},
      {"a NUL byte",
       {CommandOutcome::kNotText, 0},
       true,
       "datafix.bat holds a NUL byte and was not run - press a key for the menu"},
      {"success", {CommandOutcome::kRan, 0}, true, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig(FakeConsole(Keys("3", {kEnter, kBreak})));
    if (c.present) rig.files.SetFile("DataFix.Bat", "echo\r\n");
    rig.command.result = c.result;
    rig.console.set_child_cursor(common::Position{18, 12});
    const ErrorCode end = std::get<ErrorCode>(rig.Run());
    EXPECT_EQ(rig.screen().RowText(1), kFrameTop);
    if (c.want.empty()) {
      EXPECT_EQ(end, ErrorCode::kBreak) << "the menu's entry took the key";
      continue;
    }
    // The wait took the key; the menu's entry then found none left.
    EXPECT_EQ(end, ErrorCode::kInputPastEnd);
    const std::optional<common::Screen>& waiting = rig.console.screen_at_read_after_hand_over();
    ASSERT_TRUE(waiting.has_value());
    EXPECT_EQ(At(*waiting, 19, 1, c.want.size() + 1), std::string(c.want) + " ");
    EXPECT_EQ(At(*waiting, 8, 27, 26), "Create Files ----------1.)") << "the menu still above";
  }
}

// With redirected input nothing waits: a scripted run goes on at once.
TEST(MenuTest, AFailingBatchFileInAScriptedRunGoesOn) {
  Rig rig(FakeConsole::Redirected({"3", "6"}));
  rig.files.SetFile("datafix.bat", "exit 3\r\n");
  rig.command.result = common::CommandResult(common::CommandOutcome::kRan, 3);
  EXPECT_EQ(std::get<MenuEnd>(rig.Run()), MenuEnd::kClosingNotice);
  EXPECT_FALSE(rig.console.screen_at_read_after_hand_over().has_value());
}

TEST(MenuTest, LongEntryContinuesOnTheNextRows) {
  // 26 characters fit on row 14 after "? "; the rest goes on below.
  const std::string typed = std::string(26, 'a') + std::string(80, 'b') + "cc";
  Rig rig(FakeConsole(Keys(typed, {kBreak})));
  ASSERT_EQ(std::get<ErrorCode>(rig.Run()), ErrorCode::kBreak);
  const common::Screen& s = rig.screen();
  EXPECT_EQ(At(s, 14, 53, 28), "? " + std::string(26, 'a'));
  EXPECT_EQ(s.RowText(15), std::string(80, 'b'));
  EXPECT_EQ(At(s, 16, 1, 3), "cc ");
  // The break leaves the writing position after the entry.
  EXPECT_EQ(s.row(), 16);
  EXPECT_EQ(s.column(), 3);
}

TEST(MenuTest, EntryEchoFollowsEditsAndErasesWhatIsGone) {
  const Key left = NamedKey(KeyCode::kLeft);
  std::vector<Key> keys = TypeKeys(std::string(30, 'x'));
  keys.push_back(NamedKey(KeyCode::kEsc));
  keys.push_back(CharKey('2'));
  keys.push_back(CharKey('3'));
  keys.push_back(left);
  keys.push_back(NamedKey(KeyCode::kInsert));
  keys.push_back(kBreak);
  Rig rig{FakeConsole(keys)};
  ASSERT_EQ(std::get<ErrorCode>(rig.Run()), ErrorCode::kBreak);
  const common::Screen& s = rig.screen();
  EXPECT_EQ(At(s, 14, 55, 26), "23" + std::string(24, ' '));
  // The four characters that went on to row 15 (over the frame's edge)
  // are blanked again.
  EXPECT_EQ(s.RowText(15), std::string(79, ' ') + "\xBA");
  // The cursor was a half block on the "3" when Ctrl+C came; the break
  // itself moves to the end of the entry.
  EXPECT_EQ(rig.console.cursor_shape_at_read(), common::CursorShape::kHalfBlock);
  EXPECT_EQ(s.row(), 14);
  EXPECT_EQ(s.column(), 57);
}

TEST(MenuTest, EntryNearTheBottomScrollsAsItGrows) {
  // Three refusals put the prompt on row 23 (entry from column 24); an
  // entry of 150 characters then needs rows 23 to 25, so the screen
  // scrolls once and row 25 keeps the frame.
  const std::string typed = std::string(57, 'a') + std::string(80, 'b') + std::string(13, 'c');
  Rig rig(FakeConsole(Entries({"x", "x", "x"}, Keys(typed, {kBreak}))));
  ASSERT_EQ(std::get<ErrorCode>(rig.Run()), ErrorCode::kBreak);
  const common::Screen& s = rig.screen();
  EXPECT_EQ(s.RowText(22), " --- Exit ---     6.)? " + std::string(57, 'a'));
  EXPECT_EQ(s.RowText(23), std::string(80, 'b'));
  EXPECT_EQ(At(s, 24, 1, 14), std::string(13, 'c') + " ");
  EXPECT_EQ(s.RowText(25), kFrameBottom);
  EXPECT_EQ(At(s, 21, 1, 16), "Redo from start ");
}

TEST(MenuTest, The256thCharacterBeeps) {
  Rig rig(FakeConsole(Keys(std::string(256, '1'), {kBreak})));
  ASSERT_EQ(std::get<ErrorCode>(rig.Run()), ErrorCode::kBreak);
  EXPECT_EQ(rig.console.beeps(), 1);
  // 26 + 80 + 80 + 69 characters: the break lands after the 255th.
  EXPECT_EQ(rig.screen().row(), 17);
  EXPECT_EQ(rig.screen().column(), 70);
}

TEST(MenuTest, RedirectedInputReadsLines) {
  Rig rig(FakeConsole::Redirected({"abc", "  1 ", "6"}));
  ASSERT_EQ(std::get<MenuEnd>(rig.Run()), MenuEnd::kClosingNotice);
  EXPECT_EQ(rig.files.Contents("ABC.ASC"), "1,6,3,4,5,2,7\r\n");

  Rig echo(FakeConsole::Redirected({"abc"}));
  ASSERT_EQ(std::get<ErrorCode>(echo.Run()), ErrorCode::kInputPastEnd);
  // The line shows as if typed, then the refusal, then the prompt again.
  EXPECT_EQ(At(echo.screen(), 14, 53, 6), "? abc ");
  EXPECT_EQ(At(echo.screen(), 16, 1, 15), "Redo from start");
  EXPECT_EQ(At(echo.screen(), 17, 1, 23), " --- Exit ---     6.)? ");
}

TEST(MenuTest, RedirectedInputTakesAtMost255Bytes) {
  Rig rig(FakeConsole::Redirected({std::string(300, '0') + "1", "6"}));
  // 255 zeros are the number 0: out of range, the menu again, then 6.
  ASSERT_EQ(std::get<MenuEnd>(rig.Run()), MenuEnd::kClosingNotice);
  EXPECT_FALSE(rig.Called("open-read data.out"));
}

TEST(MenuTest, KeyboardGoneIsInputPastEnd) {
  Rig rig(FakeConsole(TypeKeys("1")));
  ASSERT_EQ(std::get<ErrorCode>(rig.Run()), ErrorCode::kInputPastEnd);
}

// Three records of ABC, and the symbol file lines of each.
constexpr std::string_view kThreeRecords =
    "\"ABC\",1,2,3,4,5,6,7\r\n\"ABC\",11,12,13,14,15,16,17\r\n\"ABC\",21,22,23,24,25,26,27\r\n";
constexpr std::string_view kThreeLines[] = {"1,6,3,4,5,2,7\r\n", "11,16,13,14,15,12,17\r\n",
                                            "21,26,23,24,25,22,27\r\n"};
constexpr std::string_view kBondFile = "1,2,3,4,5,6,7\r\n11,12,13,14,15,16,17\r\n";

std::string FirstLines(std::size_t n) {
  std::string lines;
  for (std::size_t i = 0; i < n; ++i) lines += kThreeLines[i];
  return lines;
}

// Ctrl+C during an action ends it as at the entry: "*Break*" where the
// action's writing stands, the key request below, the files closed on
// whole lines (the record in hand written first); tr.asc is left whole.
// A break after the last record's check still ends the run, before the
// menu comes back.
TEST(MenuTest, BreakDuringAnActionEndsTheRunOnWholeLines) {
  const struct {
    const char* name;
    std::string_view choice;
    int check;  // the break is seen from this check on
    std::string_view file;
    std::optional<std::string> want;
    int break_row;
  } kCases[] = {
      {"choice 1, second record", "1", 2, "ABC.ASC", FirstLines(2), 15},
      {"choice 2, first record", "2", 1, "ABC.ASC", FirstLines(1), 17},
      {"choice 2, after the last", "2", 4, "ABC.ASC", FirstLines(3), 21},
      {"choice 5, converting", "5", 1, "tr.asc", std::string(kBondFile), 2},
      {"choice 5, copying back", "5", 3, "tr.asc", std::string(kBondFile), 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FixerRig rig(FakeConsole(Keys(c.choice, {kEnter, CharKey('x')})));
    rig.files.SetFile("data.out", kThreeRecords);
    rig.files.SetFile("tr.asc", kBondFile);
    rig.console.BreakAt(1, c.check);
    ASSERT_EQ(rig.RunToReport(MainMenu), (std::variant<MenuEnd, ErrorCode>(ErrorCode::kBreak)));
    EXPECT_EQ(rig.files.Contents(c.file), c.want);
    EXPECT_EQ(rig.files.open_files(), 0);
    const common::Screen& s = rig.console.screen();
    EXPECT_EQ(At(s, c.break_row, 1, 8), "*Break* ") << s.RowText(c.break_row);
    EXPECT_EQ(At(s, c.break_row + 1, 1, 32), "Hit any key to return to system ");
    EXPECT_EQ(rig.console.actions(), 1);
  }
}

// The paint limit may skip every frame of a short echo: its last frame is
// shown before the menu's set-up clears it.
TEST(MenuTest, LastFrameOfTheEchoIsShownBeforeTheMenuComesBack) {
  FixerRig rig(FakeConsole(Keys("2", {kEnter, CharKey('6'), kEnter})));
  rig.files.SetFile("data.out", kThreeRecords);
  ASSERT_EQ(std::get<MenuEnd>(rig.Run(MainMenu)), MenuEnd::kClosingNotice);
  const std::vector<common::Screen>& frames = rig.console.exact_frames();
  const auto last_echo = std::find_if(frames.begin(), frames.end(), [](const common::Screen& f) {
    return f.RowText(19).starts_with("ABC ") && f.row() == 21 && f.column() == 1;
  });
  ASSERT_NE(last_echo, frames.end());
  EXPECT_EQ(At(*last_echo, 20, 1, 4), " 25 ");
}

TEST(MenuTest, ManyActionsInOneRun) {
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) lines.push_back(i % 2 == 0 ? "1" : "2");
  lines.push_back("6");
  Rig rig(FakeConsole::Redirected(lines));
  ASSERT_EQ(std::get<MenuEnd>(rig.Run()), MenuEnd::kClosingNotice);
  // 1 empties the file on its first opening in a run; each run of the menu
  // is a run of its own, so after the last "1" only the appends of the
  // final "2" remain.
  EXPECT_EQ(rig.files.Contents("ABC.ASC"), "1,6,3,4,5,2,7\r\n1,6,3,4,5,2,7\r\n");
  EXPECT_EQ(rig.files.open_files(), 0);
}

}  // namespace
}  // namespace fixer

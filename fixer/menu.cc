#include "fixer/menu.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "fixer/bond_fix.h"
#include "fixer/break_off.h"
#include "fixer/choice_entry.h"
#include "fixer/error.h"
#include "fixer/symbol_split.h"

namespace fixer {
namespace {

using common::Screen;

struct PlacedText {
  int row;
  int column;
  std::string_view text;
};

constexpr PlacedText kMenuTexts[] = {
    {5, 31, "Tallyquin Convertor "},        {6, 38, "V1.0"},
    {8, 27, "Create Files ----------1.)"},  {9, 27, "Update Files ----------2.)"},
    {10, 27, "Tab Space Files -------3.)"}, {11, 27, "DOS Shell -------------4.)"},
    {12, 27, "Bond Fix --------------5.)"},
};
constexpr int kPromptRow = 14;
constexpr int kPromptColumn = 32;
constexpr std::string_view kPrompt = " --- Exit ---     6.)";

constexpr PlacedText kNoticeTexts[] = {
    {7, 13, "This utility is free. If you find this program useful or have"},
    {9, 13, "any questions, please call Gulmoor BBS at (555) 014-2368."},
    {13, 33, "Nortamp 14.5a/2"},
    {14, 30, "2 Nodes - 14.4 v32bis"},
    {15, 16, "Daily Futures Quotes in MetaStock and ASCII Formats"},
    {16, 19, "Large Selection of Current Shareware Programs"},
};

constexpr std::uint8_t kTopLeft = 201;
constexpr std::uint8_t kTopRight = 187;
constexpr std::uint8_t kBottomLeft = 200;
constexpr std::uint8_t kBottomRight = 188;
constexpr std::uint8_t kVertical = 186;
constexpr std::uint8_t kHorizontal = 205;

constexpr int kTextForeground = 15;  // bright white
constexpr int kTextBackground = 5;   // magenta
constexpr int kBorder = 15;

void WriteTexts(Screen& screen, std::span<const PlacedText> texts) {
  for (const PlacedText& t : texts) {
    screen.SetPosition(t.row, t.column);
    screen.Write(t.text);
    screen.LineEnd();
  }
}

// The colour text mode is the only mode the screen has, so selecting it
// changes nothing.
void SetUpScreen(Screen& screen) {
  screen.SetColors(kTextForeground, kTextBackground, kBorder);
  screen.Clear();
  DrawFrame(screen, 1, 80, 1, 25);
}

// Hands the terminal to the command processor and takes it back. The
// writing position is then where the processor left the cursor (a position
// on row 25 followed by a line end); when the terminal cannot tell, the row
// after the writing position. Returns what the processor said of its run.
common::CommandResult RunCommandProcessor(Context& context, std::string_view command) {
  common::Console& console = context.console;
  Screen& screen = console.screen();
  console.BeginHandOver();
  const common::CommandResult result = context.command.Run(command);
  const common::CommandOutcome outcome = result.outcome;
  const std::optional<common::Position> position = console.EndHandOver();
  if (position) {
    screen.SetPosition(position->row, position->column);
    if (position->row == common::kRows) screen.LineEnd();
  } else {
    screen.LineEnd();
  }
  if (outcome == common::CommandOutcome::kNoMemory) {
    Raise(ErrorCode::kOutOfMemory);
  }
  if (outcome == common::CommandOutcome::kCannotStart) {
    Raise(ErrorCode::kIllegalFunctionCall);
  }
  return result;
}

constexpr std::string_view kBatchFile = "datafix.bat";

// The line that says why the batch file failed; empty when it did not.
std::string BatchFailureLine(const common::CommandResult& result, common::FileSystem& fs) {
  std::string line(kBatchFile);
  if (result.outcome == common::CommandOutcome::kNotText) {
    line += " holds a NUL byte and was not run";
  } else if (result.status == 0) {
    return {};
  } else if (fs.KindOf(kBatchFile) == common::FileKind::kAbsent) {
    line += " not found";
  } else {
    line += " ended with status " + std::to_string(result.status);
  }
  return line + " - press a key for the menu";
}

// Choice 3. A batch file that fails leaves its output on the screen, with
// one line below it that says so, until a key is pressed: the menu's
// set-up would otherwise wipe it at once, and a failed conversion would look
// like a good one. With the keys coming from redirected input nothing
// waits, so that a scripted run goes on as before.
void RunBatchFile(Context& context) {
  const common::CommandResult result = RunCommandProcessor(context, kBatchFile);
  const std::string line = BatchFailureLine(result, context.files.file_system());
  common::Console& console = context.console;
  if (line.empty() || console.input_redirected()) return;
  console.DiscardTypeAhead();
  (void)console.AskBelowChildOutput(line);
}

// Runs one of the actions (the splits, the bond fix) with the keyboard
// watched for the break-off. The last frame of what the action wrote is
// shown before the menu's set-up clears it: the paint limit may have
// skipped every frame of a short echo.
void RunAction(Context& context, void (*action)(Context&)) {
  ActionScope scope(context.console);
  action(context);
  scope.Finish();
  context.console.Show(true);
}

}  // namespace

void DrawFrame(Screen& screen, int left, int right, int top, int bottom) {
  screen.SetPosition(top, left);
  screen.WriteChar(kTopLeft);
  screen.LineEnd();
  screen.SetPosition(top, right);
  screen.WriteChar(kTopRight);
  screen.LineEnd();
  screen.SetPosition(bottom, left);
  screen.WriteChar(kBottomLeft);
  screen.SetPosition(bottom, right);
  screen.WriteChar(kBottomRight);
  for (int r = top + 1; r <= bottom - 1; ++r) {
    screen.SetPosition(r, left);
    screen.WriteChar(kVertical);
    screen.SetPosition(r, right);
    screen.WriteChar(kVertical);
  }
  const std::string run(static_cast<std::size_t>(std::max(right - left - 1, 0)),
                        static_cast<char>(kHorizontal));
  screen.SetPosition(top, left + 1);
  screen.Write(run);
  screen.LineEnd();
  screen.SetPosition(bottom, left + 1);
  screen.Write(run);
}

MenuEnd MainMenu(Context& context) {
  Screen& screen = context.console.screen();
  for (;;) {
    SetUpScreen(screen);
    // Entries out of range come back here: the texts again, no frame.
    for (bool set_up_again = false; !set_up_again;) {
      WriteTexts(screen, kMenuTexts);
      screen.SetPosition(kPromptRow, kPromptColumn);
      const float choice = ChoiceEntry(context.console, kPrompt);
      context.console.Show(false);
      set_up_again = true;
      // The order of these tests is the menu's: 4 comes after the range
      // checks, and what is left is a value in range that is no whole number.
      if (choice == 1.0f) {
        RunAction(context, CreateFiles);
      } else if (choice == 2.0f) {
        RunAction(context, UpdateFiles);
      } else if (choice == 3.0f) {
        RunBatchFile(context);
      } else if (choice == 5.0f) {
        RunAction(context, BondFix);
      } else if (choice == 6.0f) {
        ClosingNotice(context);
        return MenuEnd::kClosingNotice;
      } else if (choice > 6.0f || choice < 1.0f) {
        screen.Clear();
        set_up_again = false;
      } else if (choice == 4.0f) {
        screen.Clear();
        (void)RunCommandProcessor(context, "");
      } else {
        screen.Clear();
        return MenuEnd::kLeave;
      }
    }
  }
}

void ClosingNotice(Context& context) {
  Screen& screen = context.console.screen();
  SetUpScreen(screen);
  WriteTexts(screen, kNoticeTexts);
  context.console.Show(true);
}

}  // namespace fixer

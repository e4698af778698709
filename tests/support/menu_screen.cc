/*
 * Recognises fixer's menu on a captured tmux screen and works it by key presses.
 * ShowsMenuAtItsEntry has to hold before the other two functions type anything, since neither of
 * them checks it. Both return an assertion result that carries the screen, so the caller decides
 * whether the test goes on.
 */
#include "tests/support/menu_screen.h"

#include <string>

namespace testing_support {

bool ShowsMenuAtItsEntry(const TmuxScreen& s) {
  // The size is tested first, so that the cells read after it exist. The exit label fills columns
  // 32 to 52 and "? " the next two, which puts the cursor at 55.
  return s.rows >= 25 && s.columns == 80 && s.at(1, 1).ch == "╔" && s.at(25, 80).ch == "╝" &&
         s.Span(5, 31, 19) == "Tallyquin Convertor" &&
         s.Span(14, 32, 21) == " --- Exit ---     6.)" && s.cursor == TmuxCursor{14, 55, true};
}

::testing::AssertionResult TypeAtTheEntry(TmuxTerminal& term, std::string_view choice) {
  term.SendText(choice);
  if (!term.WaitFor([&](const TmuxScreen& s) { return s.Span(14, 55, 1) == choice; })) {
    return ::testing::AssertionFailure() << "the entry does not show " << choice << "\n"
                                         << term.last().Text();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult LeaveByChoiceSix(TmuxTerminal& term, AfterFixer after) {
  term.SendText("6");
  term.SendKeys({"Enter"});
  // A line of the notice that no menu shows.
  if (!term.WaitForText("Nortamp 14.5a/2")) {
    return ::testing::AssertionFailure() << "no closing notice after choice 6\n"
                                         << term.last().Text();
  }
  if (after == AfterFixer::kShellGoesOn) return ::testing::AssertionSuccess();
  if (!term.WaitExit()) {
    return ::testing::AssertionFailure() << "fixer did not end after choice 6\n"
                                         << term.last().Text();
  }
  // exit_status() is empty for a program that a signal ended, so that case fails here too and is
  // named below.
  if (term.exit_status() != 0) {
    return ::testing::AssertionFailure()
           << "fixer ended after choice 6 with "
           << (term.exit_status() ? "status " + std::to_string(*term.exit_status())
                                  : "signal " + std::to_string(term.exit_signal().value_or(0)))
           << "\n"
           << term.Capture().Text();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support

#pragma once
// fixer's menu as a terminal shows it.

#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/tmux_terminal.h"

namespace testing_support {

// The framed 80x25 menu (in a window of 25 rows or more) with the cursor shown at its entry, after
// "6.)? " on row 14: the program waits for the choice there. Keys are typed only then: typed as
// soon as the menu's text shows, they can reach a terminal the program has not yet taken over
// (under Wine they were once echoed by the terminal and the Enter read as a line feed).
bool ShowsMenuAtItsEntry(const TmuxScreen& s);

// Types the one-character `choice` at the menu's entry and waits until the entry shows it, so
// that the key typed next (Enter, Ctrl+C) comes after it. Fails with the screen.
::testing::AssertionResult TypeAtTheEntry(TmuxTerminal& term, std::string_view choice);

// What runs on in the pane once fixer has ended.
enum class AfterFixer {
  kPaneEnds,     // fixer is the pane's program (or the one its shell execs)
  kShellGoesOn,  // fixer is a job of a shell that stays
};

// Types choice 6 and Enter, and waits for the closing notice on the screen; for kPaneEnds also
// for the program's end, which must be with status 0. Fails with what did not come and the
// screen.
::testing::AssertionResult LeaveByChoiceSix(TmuxTerminal& term,
                                            AfterFixer after = AfterFixer::kPaneEnds);

}  // namespace testing_support

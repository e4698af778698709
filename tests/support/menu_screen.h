#pragma once
// fixer's menu as a terminal shows it.

#include "tests/support/tmux_terminal.h"

namespace testing_support {

// The framed 80x25 menu (in a window of 25 rows or more) with the cursor shown at its entry, after
// "6.)? " on row 14: the program waits for the choice there. Keys are typed only then: typed as
// soon as the menu's text shows, they can reach a terminal the program has not yet taken over
// (under Wine they were once echoed by the terminal and the Enter read as a line feed).
bool ShowsMenuAtItsEntry(const TmuxScreen& s);

}  // namespace testing_support

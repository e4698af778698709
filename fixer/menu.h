#pragma once
// fixer's menu: the framed screen, the choice entry and
// the decision on it, and the closing notice.

#include "fixer/context.h"

namespace fixer {

enum class MenuEnd {
  kLeave,          // an entry between 1 and 6 that is no whole number
  kClosingNotice,  // choice 6: the notice is on the screen
};

// The menu loop; returns only when the run ends.
MenuEnd MainMenu(Context& context);
void DrawFrame(common::Screen& screen, int left, int right, int top, int bottom);
// Shows the closing notice; the caller then ends the program.
void ClosingNotice(Context& context);

}  // namespace fixer

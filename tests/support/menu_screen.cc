#include "tests/support/menu_screen.h"

namespace testing_support {

bool ShowsMenuAtItsEntry(const TmuxScreen& s) {
  return s.rows >= 25 && s.columns == 80 && s.at(1, 1).ch == "╔" && s.at(25, 80).ch == "╝" &&
         s.Span(5, 31, 19) == "Tallyquin Convertor" &&
         s.Span(14, 32, 21) == " --- Exit ---     6.)" && s.cursor == TmuxCursor{14, 55, true};
}

}  // namespace testing_support

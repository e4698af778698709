/*
 * Marks where an action begins and ends, and raises a late break.
 */
#include "fixer/break_off.h"

namespace fixer {

ActionScope::ActionScope(common::Console& console) : console_(console) { console_.BeginAction(); }

ActionScope::~ActionScope() { console_.EndAction(); }

void ActionScope::Finish(SourcePlace where) {
  // The destructor calls EndAction once more after this.
  console_.EndAction();
  BreakOffIfAsked(console_, where);
}

}  // namespace fixer

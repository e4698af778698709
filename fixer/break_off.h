#pragma once
// The break-off of an action: Ctrl+C (or Ctrl+Break) typed while a split or
// the bond fix runs ends the run as the break-off at the menu entry does,
// with "*Break*" and the report (fixer/fatal_report.h).
//
//   ActionScope scope(context.console);  // the keyboard watched from here
//   while (records remain) {
//     ... read, echo and write one record ...
//     BreakOffIfAsked(context.console);   // between two records
//   }
//   scope.Finish();                       // a break typed after the last one

#include "common/console.h"
#include "fixer/error.h"

namespace fixer {

// Raises ErrorCode::kBreak when the user has asked to break off the running
// action (common::Console::BreakRequested). Called between two records,
// once the record's line is handed to its file, so that the report closes
// the files on whole lines. Costs a flag read when nothing was asked.
inline void BreakOffIfAsked(common::Console& console, SourcePlace where = SourcePlace::current()) {
  if (console.BreakRequested()) [[unlikely]] {
    Raise(ErrorCode::kBreak, where);
  }
}

// While it lives an action runs (common::Console::BeginAction and
// EndAction); the destructor ends it on every way out.
class ActionScope {
 public:
  explicit ActionScope(common::Console& console);
  ~ActionScope();
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;

  // Ends the action that came to its end: raises ErrorCode::kBreak when a
  // break was asked after its last check, so that a Ctrl+C typed during the
  // action never waits for the next menu.
  void Finish(SourcePlace where = SourcePlace::current());

 private:
  common::Console& console_;
};

}  // namespace fixer

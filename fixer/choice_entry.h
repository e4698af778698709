#pragma once
// The numeric keyboard entry of the menu: the prompt, the edited line with
// its echo on the screen, and the reading of the line as one number.

#include <string_view>

#include "common/console.h"

namespace fixer {

// Writes `prompt` and "? " at the writing position, lets the user edit one
// line (fixer/line_editor.h), echoed from the position after "? " onward and
// continuing on the next rows, and reads it as one number
// (ParseNumber with FieldKind::kEntry; an empty entry is 0). After Enter a
// line end is written. An entry that is not one number is refused: a line
// end, "Redo from start", a line end, and the prompt again; a number too
// large ("Overflow") or with a type mark that does not fit ("Type mismatch")
// is refused with a line end and its message first.
//
// With standard input redirected a line of it is the entry (at most 255
// bytes are taken), echoed as if typed.
//
// Failures raise: Ctrl+C gives ErrorCode::kBreak with the writing
// position just after the entry; the end of a redirected input, or a
// keyboard that is gone, gives kInputPastEnd.
float ChoiceEntry(common::Console& console, std::string_view prompt);

}  // namespace fixer

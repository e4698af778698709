#pragma once
// A batch file of the current directory as a command processor is to run
// it: the rules both hosts share.
//
// A command whose first word names a ".bat" file runs that file. The file
// ends at its first byte 26 (Ctrl+Z), as on DOS: the byte and what follows
// it are never run, whether it stands on a line of its own (as "copy con"
// leaves it) or right after the last word. A NUL byte before that end
// means the file is no plain text (a file saved as UTF-16, a binary under
// the name): nothing of it is run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The first word of `command` and the rest after it, when that word ends in
// ".bat" (any letter case) and names no folder ('/', '\' or ':' in it):
// nullopt otherwise. Words are separated by blanks and tabs.
struct BatchCall {
  std::string file;
  std::vector<std::string> arguments;  // the words after it
};
std::optional<BatchCall> BatchCallOf(std::string_view command);

// The words of `text`, separated by blanks and tabs.
std::vector<std::string> SplitWords(std::string_view text);

struct BatchText {
  std::string_view script;  // the bytes before the first byte 26
  bool cut = false;         // a byte 26 was met: the script is shorter than the file
  bool holds_nul = false;   // a NUL byte stands in `script`
};
// The script of a batch file whose bytes are `bytes`; it points into them.
BatchText BatchTextOf(std::string_view bytes);

// `text` with the CR of each CR LF line end removed (a lone CR stays), for
// a processor that would take the CR for a part of each command.
std::string WithoutCarriageReturns(std::string_view text);

}  // namespace common

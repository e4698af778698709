#pragma once
// Lines of redirected standard input, cut from the blocks as they are read.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// Splits redirected standard input into lines: CR, LF or CR LF end a line
// (a CR LF split across two reads is still one line end), a line may hold
// any other bytes, and a last line without a line end is a line. Pure.
// Each byte is looked at once however the reads cut a long line, so the
// work grows with the input, not with the square of a line's length.
class LineSplitter {
 public:
  void Append(std::string_view bytes);
  // The next complete line, without its end; nullopt when none is complete.
  // With `at_end` the rest of the input (when not empty) is the last line.
  std::optional<std::string> Next(bool at_end);

 private:
  std::string buffer_;
  std::size_t start_ = 0;    // where the next line starts
  std::size_t scanned_ = 0;  // from start_ up to here no line end was found
  bool skip_lf_ = false;     // the last line ended with CR: an LF next is its end
};

}  // namespace common

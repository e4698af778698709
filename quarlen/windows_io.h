#pragma once
// quarlen's files and standard input on Windows (quarlen/host_io.h).

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

#include "common/line_splitter.h"
#include "quarlen/host_io.h"

namespace quarlen {

// Lines of a handle (standard input): from the console as UTF-16, turned
// into code page 437 whatever the console's input code page, a typed line
// per read; from anything else byte by byte, so that what follows the last
// line taken stays in the stream (unless a line runs past 4 KiB).
class HandleLineSource : public LineSource {
 public:
  explicit HandleLineSource(HANDLE handle);
  std::optional<std::string> ReadLine() override;

 private:
  // Appends what the next read gives to lines_; nullopt at the end, else
  // the bytes appended.
  std::optional<std::string> ReadSome(std::size_t most);
  HANDLE handle_;
  bool console_;
  common::LineSplitter lines_;
  bool at_end_ = false;
  std::size_t line_read_ = 0;  // bytes read since the last line handed out
};

}  // namespace quarlen

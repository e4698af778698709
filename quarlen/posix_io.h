#pragma once
// quarlen's files and standard input on POSIX (quarlen/host_io.h).

#include <cstddef>
#include <optional>
#include <string>

#include "common/line_splitter.h"
#include "quarlen/host_io.h"

namespace quarlen {

// Lines of a file descriptor (standard input): read in blocks from a
// terminal, byte by byte from anything else, so that what follows the last
// line taken stays in the stream (unless a line runs past 4 KiB).
class FdLineSource : public LineSource {
 public:
  explicit FdLineSource(int fd) : fd_(fd) {}
  std::optional<std::string> ReadLine() override;

 private:
  int fd_;
  common::LineSplitter lines_;
  bool at_end_ = false;
  std::size_t line_read_ = 0;  // bytes read since the last line handed out
};

}  // namespace quarlen

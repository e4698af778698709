#pragma once
// quarlen's files and standard input on POSIX (quarlen/host_io.h).

#include <cstddef>
#include <optional>
#include <string>

#include "common/line_splitter.h"
#include "quarlen/host_io.h"

namespace quarlen {

// OpenConversionFiles reads an ordinary file through a window of kMapWindow
// bytes mapped into memory in turn, which spares the copy of a read;
// anything else (a pipe, a device), and whatever is appended to the file
// while it is read, through reads. (A file cut shorter by another program
// while it is being read ends the run with SIGBUS.)
inline constexpr std::size_t kMapWindow = std::size_t{2} << 20;

// Lines of a file descriptor (standard input), read in blocks.
class FdLineSource : public LineSource {
 public:
  explicit FdLineSource(int fd) : fd_(fd) {}
  std::optional<std::string> ReadLine() override;

 private:
  int fd_;
  common::LineSplitter lines_;
  bool at_end_ = false;
};

}  // namespace quarlen

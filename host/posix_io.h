#pragma once
// quarlen's files and standard input on POSIX (quarlen/host_io.h).

#include <cstddef>
#include <optional>
#include <string>

#include "quarlen/host_io.h"
#include "quarlen/stream_lines.h"

namespace quarlen {

// Lines of a file descriptor (standard input): read in blocks from a
// terminal, byte by byte from anything else, so that what follows the last
// line taken stays in the stream (unless a line runs past 4 KiB).
class FdLineSource : public StreamLineSource {
 public:
  explicit FdLineSource(int fd) : fd_(fd) {}

 protected:
  std::size_t ReadSome(char* buffer, std::size_t most) override;
  bool Terminal() const override;

 private:
  int fd_;
};

}  // namespace quarlen

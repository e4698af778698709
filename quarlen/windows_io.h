#pragma once
// quarlen's files and standard input on Windows (quarlen/host_io.h).

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

#include "common/line_splitter.h"
#include "quarlen/host_io.h"

namespace quarlen {

// OpenConversionFiles reads a disk file through a view of kViewSize bytes
// mapped in turn (a multiple of the system's 64 KiB allocation
// granularity, which view offsets must be), then reads on for anything
// appended meanwhile; anything else (a pipe, a device) through reads.
inline constexpr std::size_t kViewSize = std::size_t{2} << 20;

// Lines of a handle (standard input), read in blocks; from the console
// they are read as UTF-16 and turned into code page 437, whatever the
// console's input code page.
class HandleLineSource : public LineSource {
 public:
  explicit HandleLineSource(HANDLE handle);
  std::optional<std::string> ReadLine() override;

 private:
  // Appends the next block to lines_; false at the end.
  bool ReadBlock();
  HANDLE handle_;
  bool console_;
  common::LineSplitter lines_;
  bool at_end_ = false;
};

}  // namespace quarlen

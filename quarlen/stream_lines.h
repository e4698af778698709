#pragma once
// The answers' lines from a stream (standard input), as every platform's
// layer reads them.

#include <cstddef>
#include <optional>
#include <string>

#include "common/line_splitter.h"
#include "quarlen/convert_run.h"

namespace quarlen {

// Lines read through ReadSome: from a terminal, which hands over one typed
// line per read, in blocks; from anything else byte by byte, so that what
// follows the last line taken stays in the stream ("-" may name it as the
// input), unless a line runs past 4 KiB: the rest of it is read in blocks,
// which keeps a huge line from costing a system call per byte.
class StreamLineSource : public LineSource {
 public:
  std::optional<std::string> ReadLine() override;

 protected:
  // Reads up to `most` bytes (at least 1) into `buffer`; 0 at the end of
  // the stream or when it cannot be read.
  virtual std::size_t ReadSome(char* buffer, std::size_t most) = 0;
  // True when the stream is a terminal.
  virtual bool Terminal() const = 0;

 private:
  common::LineSplitter lines_;
  bool at_end_ = false;
  std::size_t line_read_ = 0;  // bytes read since the last line handed out
};

}  // namespace quarlen

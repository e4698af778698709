#pragma once
// quarlen's files and standard streams on the host, through POSIX calls.
// Names are used exactly as given: no letter-case folding, no trimming.

#include <memory>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "common/terminal.h"
#include "quarlen/convert_run.h"

namespace quarlen {

struct OpenedFiles {
  std::unique_ptr<BlockSource> input;
  std::unique_ptr<common::File> output;
  RunOutcome outcome;  // failure kNone when both are open
};

// Opens the input for reading, then creates (or empties) the output. An
// ordinary file is read through a window of kMapWindow bytes mapped into
// memory in turn, which spares the copy of a read; anything else (a pipe, a
// device), and whatever is appended to the file while it is read, through
// reads. (A file cut shorter by another program while it is being read ends
// the run with SIGBUS.) The
// output is not touched when the input cannot be opened, nor when its name
// denotes the input file itself (by another spelling, a link, or a path
// through other directories: the files are compared, not the names).
OpenedFiles OpenConversionFiles(const FileNames& names);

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

// True when the descriptor is a terminal.
bool IsTerminal(int fd);

// Writes all bytes to standard output or standard error; failures are
// ignored (there is nowhere left to report them).
void WriteStandardOutput(std::string_view bytes);
void WriteStandardError(std::string_view bytes);

}  // namespace quarlen

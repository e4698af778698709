#pragma once
// quarlen's files and answers on the host (its reports: quarlen/tty_reports.h
// over common::HostReportLine). The header is the same
// on every platform. OpenConversionFiles is written once
// (quarlen/conversion_files.cc) over the host's primitives
// (quarlen/conversion_files.h); the rest, and those primitives, each
// platform implements once: host/posix_io.cc, host/windows_io.cc, and
// a new host adds host/NAME_io.cc beside them. Names are used exactly as
// given: no letter-case folding, no trimming.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/file_system.h"
#include "quarlen/convert_run.h"

namespace quarlen {

struct OpenedFiles {
  std::unique_ptr<BlockSource> input;
  std::unique_ptr<common::File> output;
  RunOutcome outcome;         // failure kNone when both are open
  ConversionBuffers buffers;  // the run's blocks, for its shape
  // Where the run's output begins in the file: 0 for a file emptied or
  // created afresh, the position of a standard output the shell opened, and
  // nullopt for one opened for appending (`>>`), whose writes all go to its
  // end: the run's output then begins at its size at the first write.
  std::optional<std::uint64_t> output_start = 0;
};

// Opens the input for reading and reads its first block, then opens the
// output for writing. The name "-" (kStandardStream) is standard input or
// standard output.
//
// Reading: any input is read with reads. An ordinary file that another
// program cuts shorter meanwhile ends the run with kInputChanged.
//
// Shape: the run's shape is chosen here (RunThreads). An ordinary input on
// a machine with more than one processor for this process is converted on
// several threads. The buffers are taken before the output is opened, so a
// run short of memory (std::bad_alloc) leaves the output alone.
//
// The output is left untouched when:
//   - the input cannot be opened or read;
//   - the output is the input itself, whatever its kind: an ordinary file,
//     a named pipe, a pipe named twice as /dev/stdin. Names that denote one
//     file (another spelling, a link, a path through other directories or
//     mounts), or that resolve to one path, are compared before either file
//     is opened, and the open files after. A terminal is the one exception.
//
// Locks: an ordinary input is read under a shared lock, an ordinary output
// written under an exclusive one, each held while the file is open. A lock
// that another program holds refuses the run (kInputLocked, kOutputLocked)
// before anything is written.
//
// Emptying: a named output is emptied only once all of that holds.
// Standard output is written from where it stands.
OpenedFiles OpenConversionFiles(const FileNames& names);

// ConvertFiles over files that OpenConversionFiles opened.
// REQUIRES: files.outcome is ok (both files are open).
RunOutcome ConvertOpened(OpenedFiles& files, ReportBoard& board);

// The answers to the questions: the lines of standard input.
std::unique_ptr<LineSource> OpenStandardInputLines();

// Makes a write that fails for the process's surroundings a failure of the
// run, reported with its message and leaving whole lines, rather than a
// silent end of the process: a closed pipe as the output (SIGPIPE) and a
// file size limit (SIGXFSZ). Called first.
void KeepRunningOnFailedWrites();

}  // namespace quarlen

#pragma once
// quarlen's files, answers and reports on the host. The header is the same
// on every platform; each platform implements it once (quarlen/posix_io.cc
// on POSIX). Names are used exactly as given: no letter-case folding, no
// trimming.

#include <memory>

#include "common/file_system.h"
#include "common/host.h"
#include "quarlen/convert_run.h"

namespace quarlen {

struct OpenedFiles {
  std::unique_ptr<BlockSource> input;
  std::unique_ptr<common::File> output;
  RunOutcome outcome;  // failure kNone when both are open
};

// Opens the input for reading and reads its first block, then creates (or
// empties) the output. The output is not touched when the input cannot be
// opened or read, nor when its name denotes the input file itself (by
// another spelling, a link, or a path through other directories: the files
// are compared, not the names).
OpenedFiles OpenConversionFiles(const FileNames& names);

// The answers to the questions: the lines of standard input.
std::unique_ptr<LineSource> OpenStandardInputLines();

// The reports, drawn on the terminal of `console` at the row the cursor
// stands on; a board that shows nothing when there is no terminal or it
// does not tell where its cursor is.
std::unique_ptr<ReportBoard> OpenReportBoard(common::HostConsole& console);

// Makes a write to a closed pipe a failure of the run, reported with its
// message, rather than a silent end of the process. Called first.
void KeepRunningOnClosedOutput();

}  // namespace quarlen

#pragma once
// The blocks of a run on their way through three stages, in order: read,
// scanned, written. With one thread a block passes all three before the
// next is read; with more, worker threads read the blocks one at a time in
// the order of the file and scan them side by side, each from the state
// every scan settles into (CsvSettledStart), and this thread scans what
// lies in front of that with the state the block before left, then writes
// the block: every block is written in order and its bytes are the bytes of
// a scan of one block after the other, as on one thread.

#include "common/file_system.h"
#include "quarlen/convert_run.h"
#include "quarlen/csv_scanner.h"
#include "quarlen/output_lines.h"

namespace quarlen {

// What stopped the flow: kNone at the end of the input or of the data (a
// SUB), else kRead or kWrite with the fault.
struct BlocksEnd {
  RunFailure failure = RunFailure::kNone;
  common::FileFault fault = common::FileFault::kNone;
};

// Reads `input` in blocks into `buffers`, scans each block with `scan`,
// writes its converted bytes through `output` in one write and then reports
// the records written so far on `board` (ProgressCount), on
// buffers.shape.threads threads, this one included (fewer, down to this one
// alone, when the system gives fewer); the writing and the reports are
// always this thread's. It stops after the block that holds a SUB, at the
// end of the input, at a read that fails (every block before it is written)
// and at a write that fails (nothing after it is written); `scan` is then
// the state after the last block written. Blocks read ahead beyond a SUB or
// a failed write are dropped, with any fault of their reads.
BlocksEnd ConvertBlocks(BlockSource& input, OutputLines& output, ReportBoard& board,
                        CsvScanState& scan, ConversionBuffers& buffers);

}  // namespace quarlen

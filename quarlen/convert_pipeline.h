#pragma once
// The blocks of a run on their way through three stages, in order: read,
// scanned, written. With one thread a block passes all three before the
// next is read; with two, the reading and scanning run on a worker thread
// beside the writing on blocks in flight (see RunShape), handed over in
// order, so that every stage sees the blocks one after the other as the
// single thread does.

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
// buffers.shape.threads threads, this one included (one when the system
// gives no thread); the writing and the reports are always this thread's. It stops after the block
// that holds a SUB, at the end of the input, at a read that fails (every block before it is
// written) and at a write that fails (nothing after it is written); `scan` is then the state after
// the last block scanned. Blocks read ahead beyond a SUB or a failed write are dropped, with any
// fault of their reads.
BlocksEnd ConvertBlocks(BlockSource& input, OutputLines& output, ReportBoard& board,
                        CsvScanState& scan, ConversionBuffers& buffers);

}  // namespace quarlen

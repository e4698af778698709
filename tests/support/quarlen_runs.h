#pragma once
// A conversion run over any file the tests make: the file as a run's
// input, and a run with buffers of its own in a given shape.

#include <span>

#include "quarlen/convert_run.h"

namespace quarlen_testing {

// The bytes of a common::File as a run's input.
class FileBlockSource : public quarlen::BlockSource {
 public:
  explicit FileBlockSource(common::File& file) : file_(file) {}
  common::FileResult<std::size_t> Read(std::span<std::byte> buffer) override {
    return file_.Read(buffer);
  }
  common::FileFault Close() override { return file_.Close(); }

 private:
  common::File& file_;
};

// quarlen::ConvertFiles with buffers of its own, made for `shape`, into an
// output created afresh.
inline quarlen::RunOutcome ConvertInShape(quarlen::BlockSource& input, common::File& output,
                                          quarlen::ReportBoard& board,
                                          quarlen::RunShape shape = {}) {
  quarlen::ConversionBuffers buffers = quarlen::MakeConversionBuffers(shape);
  return quarlen::ConvertFiles(input, output, board, buffers);
}

}  // namespace quarlen_testing

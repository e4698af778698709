#pragma once
// An input whose first block is read at once, when it is opened, so that an
// input that opens but cannot be read (a directory, a failing device) is
// known before the output is created, which would empty an existing one.

#include <memory>

#include "quarlen/convert_run.h"
#include "quarlen/host_io.h"

namespace quarlen {

class FirstBlockRead : public BlockSource {
 public:
  // Reads the first block of `source` now.
  explicit FirstBlockRead(std::unique_ptr<BlockSource> source);
  const common::FileResult<std::span<const std::byte>>& first() const { return first_; }
  // The first block, then the source's next ones.
  common::FileResult<std::span<const std::byte>> Next() override;
  common::FileFault Close() override { return source_->Close(); }

 private:
  std::unique_ptr<BlockSource> source_;
  common::FileResult<std::span<const std::byte>> first_;
  bool first_taken_ = false;
};

// Puts `files.input` behind a FirstBlockRead, reading its first block now.
// False, with `files.outcome` the read's failure, when it cannot be read.
bool ReadFirstBlock(OpenedFiles& files);

}  // namespace quarlen

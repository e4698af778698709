/*
 * Reads a source's first block during construction and replays it once, so a read failure surfaces
 * before any later step.
 */
#include "quarlen/first_block.h"

namespace quarlen {

// `source_` must be declared before `first_`, whose initializer already reads through it.
FirstBlockRead::FirstBlockRead(std::unique_ptr<BlockSource> source)
    : source_(std::move(source)), first_(source_->Next()) {}

common::FileResult<std::span<const std::byte>> FirstBlockRead::Next() {
  if (first_taken_) return source_->Next();
  first_taken_ = true;
  return first_;
}

bool ReadFirstBlock(OpenedFiles& files) {
  auto input = std::make_unique<FirstBlockRead>(std::move(files.input));
  const bool read = input->first().ok();
  if (!read) files.outcome = RunOutcome{RunFailure::kRead, input->first().fault};
  files.input = std::move(input);
  return read;
}

}  // namespace quarlen

#include "quarlen/first_block.h"

namespace quarlen {

FirstBlockRead::FirstBlockRead(std::unique_ptr<BlockSource> source)
    : source_(std::move(source)), first_(source_->Next()) {}

common::FileResult<std::span<const std::byte>> FirstBlockRead::Next() {
  if (first_taken_) return source_->Next();
  first_taken_ = true;
  return first_;
}

}  // namespace quarlen

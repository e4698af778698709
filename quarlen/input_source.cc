#include "quarlen/input_source.h"

namespace quarlen {

FileReadSource::FileReadSource(std::unique_ptr<common::File> file,
                               std::optional<std::uint64_t> size_at_open)
    : file_(std::move(file)), blocks_(*file_), size_at_open_(size_at_open) {}

common::FileResult<std::span<const std::byte>> FileReadSource::Next() {
  auto block = blocks_.Next();
  read_ += block.value.size();
  if (block.ok() && block.value.empty() && size_at_open_) {
    const common::FileResult<std::uint64_t> now = file_->Size();
    changed_ = read_ < *size_at_open_ || (now.ok() && now.value < read_);
  }
  return block;
}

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

RunOutcome ConvertOpened(OpenedFiles& files, ReportBoard& board) {
  return ConvertFiles(*files.input, *files.output, board, files.buffer, files.output_start);
}

}  // namespace quarlen

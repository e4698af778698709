/*
 * Reads a run's input block by block and notices when an ordinary file shrinks meanwhile.
 * ReadFirstBlock wraps the opened source in a FirstBlockRead, whose constructor does the first
 * read, so a read failure surfaces before the run's buffers are made. ConvertOpened then hands
 * source, output and buffers to ConvertFiles, whose reads drain the stored block before reaching
 * the source.
 */
#include "quarlen/input_source.h"

#include <algorithm>

namespace quarlen {

FileReadSource::FileReadSource(std::unique_ptr<common::File> file,
                               std::optional<OrdinaryInput> ordinary)
    : file_(std::move(file)), ordinary_(ordinary) {}

common::FileResult<std::size_t> FileReadSource::Read(std::span<std::byte> buffer) {
  const auto got = file_->Read(buffer);
  read_ += got.value;
  // What there was to read is what the file held behind the place where the
  // reading began; a size of 0 tells nothing.
  if (got.ok() && got.value == 0 && ordinary_ && ordinary_->size_at_open != 0 && !reading_again_) {
    // The min keeps a start beyond the size from wrapping below zero. Size 100 and start 40 give
    // 60 bytes held, so an end after 50 marks the input changed.
    const std::uint64_t held =
        ordinary_->size_at_open - std::min(ordinary_->start, ordinary_->size_at_open);
    const common::FileResult<std::uint64_t> now = file_->Size();
    changed_ = read_ < held || (now.ok() && now.value < ordinary_->start + read_);
  }
  return got;
}

std::optional<ReadAgain> FileReadSource::ReadAgainFrom(std::uint64_t offset) {
  if (!ordinary_ || file_->Seek(ordinary_->start + offset) != common::FileFault::kNone) {
    return std::nullopt;
  }
  // Set after the seek succeeds: read_ keeps counting across the second pass, so its total no
  // longer matches a position in the file.
  reading_again_ = true;
  ReadAgain again{ordinary_->start, std::nullopt};
  if (const auto size = file_->Size(); size.ok() && size.value != 0) again.file_size = size.value;
  return again;
}

FirstBlockRead::FirstBlockRead(std::unique_ptr<BlockSource> source)
    : source_(std::move(source)), first_(kReadSize) {
  const auto got = source_->Read(first_);
  fault_ = got.fault;
  first_.resize(got.value);
}

common::FileResult<std::size_t> FirstBlockRead::Read(std::span<std::byte> buffer) {
  if (handed_ == first_.size()) return source_->Read(buffer);
  // A stored block of 100 bytes read with a 64-byte buffer comes out as 64, then 36; one read
  // never mixes stored and fresh bytes.
  const std::size_t n = std::min(buffer.size(), first_.size() - handed_);
  std::copy_n(first_.begin() + static_cast<std::ptrdiff_t>(handed_), n, buffer.begin());
  handed_ += n;
  return {n, common::FileFault::kNone};
}

std::optional<ReadAgain> FirstBlockRead::ReadAgainFrom(std::uint64_t offset) {
  // Drops what is left of the stored block, or the next Read would return it instead of the bytes
  // at offset.
  handed_ = first_.size();
  return source_->ReadAgainFrom(offset);
}

bool ReadFirstBlock(OpenedFiles& files, unsigned threads) {
  auto input = std::make_unique<FirstBlockRead>(std::move(files.input));
  const common::FileFault fault = input->fault();
  files.input = std::move(input);
  if (fault != common::FileFault::kNone) {
    files.outcome = RunOutcome{RunFailure::kRead, fault};
    return false;
  }
  files.buffers = MakeConversionBuffers({threads, kReadSize});
  return true;
}

RunOutcome ConvertOpened(OpenedFiles& files, ReportBoard& board) {
  return ConvertFiles(*files.input, *files.output, board, files.buffers, files.output_start);
}

}  // namespace quarlen

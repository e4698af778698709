/*
 * Wraps input files in two layers: one counts bytes to notice a file that shrank, the other reads
 * a block ahead and replays it. ReadFirstBlock must succeed before ConvertOpened, which uses the
 * buffers it takes.
 */
#include "quarlen/input_source.h"

#include <algorithm>

namespace quarlen {

FileReadSource::FileReadSource(std::unique_ptr<common::File> file,
                               std::optional<std::uint64_t> size_at_open)
    : file_(std::move(file)), size_at_open_(size_at_open) {}

common::FileResult<std::size_t> FileReadSource::Read(std::span<std::byte> buffer) {
  const auto got = file_->Read(buffer);
  read_ += got.value;
  if (got.ok() && got.value == 0 && size_at_open_) {
    const common::FileResult<std::uint64_t> now = file_->Size();
    // Opened at 100 bytes and ended after 80: changed. If the size query fails, only this first
    // test counts.
    changed_ = read_ < *size_at_open_ || (now.ok() && now.value < read_);
  }
  return got;
}

FirstBlockRead::FirstBlockRead(std::unique_ptr<BlockSource> source)
    : source_(std::move(source)), first_(kReadSize) {
  const auto got = source_->Read(first_);
  fault_ = got.fault;
  first_.resize(got.value);
}

common::FileResult<std::size_t> FirstBlockRead::Read(std::span<std::byte> buffer) {
  // With 10 bytes held and 4-byte buffers, calls give 4, 4, 2, then go to the source; an empty
  // first block goes there at once.
  if (handed_ == first_.size()) return source_->Read(buffer);
  const std::size_t n = std::min(buffer.size(), first_.size() - handed_);
  std::copy_n(first_.begin() + static_cast<std::ptrdiff_t>(handed_), n, buffer.begin());
  handed_ += n;
  return {n, common::FileFault::kNone};
}

bool ReadFirstBlock(OpenedFiles& files, unsigned threads) {
  auto input = std::make_unique<FirstBlockRead>(std::move(files.input));
  const common::FileFault fault = input->fault();
  // Put back before the fault check, so `files.input` is never left null.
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

#include "quarlen/output_lines.h"

#include <algorithm>

namespace quarlen {

void OutputLines::Add(std::span<const std::byte> written) {
  for (std::size_t i = written.size(); i > 0; --i) {
    if (written[i - 1] == std::byte{'\n'}) {
      // With `bytes_` 10, adding "ab\ncd" makes `whole_` 13 and `bytes_` 15.
      whole_ = bytes_ + i;
      break;
    }
  }
  bytes_ += written.size();
}

common::FileFault OutputLines::Write(std::span<const std::byte> bytes) {
  if (bytes.empty()) return common::FileFault::kNone;
  if (!start_known_) {
    // Every write goes to the end, so the end before the first is where the
    // run's output begins, however far the file's own position stands.
    start_known_ = true;
    if (const auto size = output_.Size(); size.ok()) start_ = size.value;
  }
  const common::FileFault fault = output_.Write(bytes);
  if (fault == common::FileFault::kNone) {
    Add(bytes);
    return fault;
  }
  write_failed_ = true;
  if (!start_) return fault;
  if (const auto on_disk = output_.Size(); on_disk.ok() && on_disk.value >= *start_ + bytes_) {
    Add(bytes.first(static_cast<std::size_t>(
        std::min<std::uint64_t>(on_disk.value - *start_ - bytes_, bytes.size()))));
  }
  return fault;
}

void OutputLines::KeepWholeLines() {
  // No later reader may take a line cut short for a whole record.
  if (start_ && (write_failed_ || whole_ != bytes_)) output_.Truncate(*start_ + whole_);
}

}  // namespace quarlen

#include "common/line_splitter.h"

#include <algorithm>

namespace common {

void LineSplitter::Append(std::string_view bytes) {
  // The lines handed out are dropped once they make up half the buffer, so
  // that every byte is moved at most a bounded number of times.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
    scanned_ = 0;
  } else if (start_ > 65536 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    scanned_ -= start_;
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<std::string> LineSplitter::Next(bool at_end) {
  if (skip_lf_ && start_ < buffer_.size()) {
    if (buffer_[start_] == '\n') ++start_;
    skip_lf_ = false;
  }
  scanned_ = std::max(scanned_, start_);
  const std::size_t end = buffer_.find_first_of("\r\n", scanned_);
  if (end != std::string::npos) {
    std::string line = buffer_.substr(start_, end - start_);
    start_ = end + 1;
    if (buffer_[end] == '\r') {
      if (start_ < buffer_.size()) {
        if (buffer_[start_] == '\n') ++start_;
      } else {
        skip_lf_ = true;
      }
    }
    scanned_ = start_;
    return line;
  }
  scanned_ = buffer_.size();
  if (at_end && start_ < buffer_.size()) {
    std::string line = buffer_.substr(start_);
    start_ = buffer_.size();
    return line;
  }
  return std::nullopt;
}

}  // namespace common

#pragma once
// A read-only file over the fuzzer's bytes, and a sink that keeps what is
// written, for the fuzz targets of the quote readers.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "common/file_system.h"

namespace fuzzing {

class BytesFile : public common::File {
 public:
  explicit BytesFile(std::string_view bytes) : bytes_(bytes) {}
  common::FileResult<std::size_t> Read(std::span<std::byte> buffer) override {
    // Short reads of varying size, as a slow device would give them.
    const std::size_t n = std::min({buffer.size(), bytes_.size() - at_, at_ % 7 + 1});
    std::memcpy(buffer.data(), bytes_.data() + at_, n);
    at_ += n;
    return {n};
  }
  common::FileFault Write(std::span<const std::byte> bytes) override {
    written_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return common::FileFault::kNone;
  }
  common::FileResult<std::uint64_t> Size() override { return {bytes_.size()}; }
  common::FileFault Seek(std::uint64_t offset) override {
    at_ = std::min<std::size_t>(offset, bytes_.size());
    return common::FileFault::kNone;
  }
  common::FileFault Truncate(std::uint64_t) override { return common::FileFault::kNone; }
  common::FileFault Close() override { return common::FileFault::kNone; }

  const std::string& written() const { return written_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  std::string written_;
};

}  // namespace fuzzing

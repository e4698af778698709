#pragma once
// The input's block sources that every platform's layer builds on.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "quarlen/convert_run.h"
#include "quarlen/host_io.h"

namespace quarlen {

// The input, read into the block buffer, whatever its kind. An ordinary
// file (`size_at_open` given) is watched for being cut shorter while it is
// read: the end met before the size it had when opened, or a size below
// what was read.
class FileReadSource : public BlockSource {
 public:
  FileReadSource(std::unique_ptr<common::File> file, std::optional<std::uint64_t> size_at_open);
  common::FileResult<std::size_t> Read(std::span<std::byte> buffer) override;
  common::FileFault Close() override { return file_->Close(); }
  bool ChangedWhileRead() const override { return changed_; }

 private:
  std::unique_ptr<common::File> file_;
  std::optional<std::uint64_t> size_at_open_;  // ordinary files only
  std::uint64_t read_ = 0;
  bool changed_ = false;
};

// An input whose first block is read at once, so that an input that opens
// but cannot be read (a directory, a failing device) is known before the
// output is created, which would empty an existing one. The block is handed
// out by the first reads, as far as their buffers take it.
class FirstBlockRead : public BlockSource {
 public:
  // Reads the first block of `source` now.
  explicit FirstBlockRead(std::unique_ptr<BlockSource> source);
  common::FileFault fault() const { return fault_; }
  // The first block, then the source's next ones.
  common::FileResult<std::size_t> Read(std::span<std::byte> buffer) override;
  common::FileFault Close() override { return source_->Close(); }
  bool ChangedWhileRead() const override { return source_->ChangedWhileRead(); }

 private:
  std::unique_ptr<BlockSource> source_;
  std::vector<std::byte> first_;
  common::FileFault fault_ = common::FileFault::kNone;
  std::size_t handed_ = 0;  // bytes of first_ handed out
};

// Puts `files.input` behind a FirstBlockRead, reading its first block now,
// and takes the buffers of a run on `threads` threads (RunThreads).
// False, with `files.outcome` the read's failure, when it cannot be read.
bool ReadFirstBlock(OpenedFiles& files, unsigned threads);

}  // namespace quarlen

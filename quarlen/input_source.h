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

// Where an ordinary file's reading begins: the position the run found it at
// (0 for a file opened by name; a standard input the shell opened, or that
// the answers were read from, may stand further on) and its size then, 0
// standing for a size the system does not know (the files of /proc).
struct OrdinaryInput {
  std::uint64_t start = 0;
  std::uint64_t size_at_open = 0;
};

// The input, read into the block buffer, whatever its kind. An ordinary
// file (`ordinary` given) is watched for being cut shorter while it is
// read: the end met before the bytes it held from `start` on when opened,
// or a size below what was read; and it can be read again for the look
// behind an end mark.
class FileReadSource : public BlockSource {
 public:
  FileReadSource(std::unique_ptr<common::File> file, std::optional<OrdinaryInput> ordinary);
  common::FileResult<std::size_t> Read(std::span<std::byte> buffer) override;
  common::FileFault Close() override { return file_->Close(); }
  bool ChangedWhileRead() const override { return changed_; }
  std::optional<ReadAgain> ReadAgainFrom(std::uint64_t offset) override;

 private:
  std::unique_ptr<common::File> file_;
  std::optional<OrdinaryInput> ordinary_;
  std::uint64_t read_ = 0;
  bool changed_ = false;
  bool reading_again_ = false;  // the watch is over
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
  // The source's own reads from `offset` on; the first block is not handed
  // out again.
  std::optional<ReadAgain> ReadAgainFrom(std::uint64_t offset) override;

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

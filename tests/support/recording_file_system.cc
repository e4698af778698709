/*
 * Sits in front of an inner file system and keeps one log of the writes to all files opened
 * through it. Wrap puts a File around each opened file, whose Write goes back to OnWrite; that
 * passes the bytes on or injects the chosen fault. The log's indexes are the ones FailWritesFrom
 * counts by.
 */
#include "tests/support/recording_file_system.h"

#include <gtest/gtest.h>

namespace testing_support {

using common::FileFault;
using common::FoldNameCase;

// Keeps a reference to the file system, which must therefore outlive the files it hands out.
class RecordingFileSystem::File : public ForwardingFile {
 public:
  File(RecordingFileSystem& fs, std::string name, std::unique_ptr<common::File> inner)
      : ForwardingFile(std::move(inner)), fs_(fs), name_(std::move(name)) {}
  FileFault Write(std::span<const std::byte> bytes) override {
    return fs_.OnWrite(name_, bytes, inner());
  }

 private:
  RecordingFileSystem& fs_;
  std::string name_;
};

void RecordingFileSystem::FailWritesFrom(std::size_t index, FileFault fault, bool short_write) {
  fail_from_ = index;
  fault_ = fault;
  short_write_ = short_write;
}

std::string RecordingFileSystem::Completed(std::string_view file) const {
  std::string bytes;
  for (const WriteOut& w : writes_) {
    if (w.completed && w.file == FoldNameCase(file)) bytes += w.bytes;
  }
  return bytes;
}

std::vector<std::size_t> RecordingFileSystem::IndexesOf(std::string_view file) const {
  std::vector<std::size_t> indexes;
  for (std::size_t i = 0; i < writes_.size(); ++i) {
    if (file.empty() || writes_[i].file == FoldNameCase(file)) indexes.push_back(i);
  }
  return indexes;
}

std::unique_ptr<common::File> RecordingFileSystem::Wrap(std::string_view name,
                                                        std::unique_ptr<common::File> opened) {
  return std::make_unique<File>(*this, FoldNameCase(name), std::move(opened));
}

FileFault RecordingFileSystem::OnWrite(const std::string& file, std::span<const std::byte> bytes,
                                       common::File& inner) {
  const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Failed writes are logged too, so the log does not shrink below the threshold and later writes
  // fail as well.
  if (fail_from_ && writes_.size() >= *fail_from_) {
    writes_.push_back({file, text, false});
    if (short_write_) {
      // About half, and never up to a line end: the part that fits ends
      // inside a line.
      std::size_t part = bytes.size() / 2;
      // For "ab\ncd\n" half of the 6 bytes is 3, which ends at the line feed, so 2 bytes go on.
      if (part > 0 && text[part - 1] == '\n') --part;
      const FileFault put = inner.Write(bytes.first(part));
      EXPECT_EQ(FileFault::kNone, put);
    }
    return fault_;
  }
  const FileFault fault = inner.Write(bytes);
  writes_.push_back({file, text, fault == FileFault::kNone});
  return fault;
}

}  // namespace testing_support

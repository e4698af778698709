#pragma once
// An in-memory file system for tests: files are byte strings keyed by name,
// found the way the real one finds them (the exact spelling first, else a
// name equal but for the case of A to Z; a new file keeps its spelling). It
// records its calls and fails on request: an open, a remove, writes after a
// number of bytes (disk full, with the short write that goes with it), reads
// past a byte offset, a close.
//
// Fault rules name files case-insensitively (A to Z), so FailOpen("tr1.asc")
// also refuses an open of "TR1.ASC". Misuse of a file (a read after close, a
// write to a file opened for reading, a read from one opened to create) is a
// test failure (ADD_FAILURE) besides the fault it returns.
//
// Files opened from the fake stay usable after it is destroyed.
//
// As the real one does, it refuses (kLocked) a create or an append of a
// file open for reading, under any of its names (Link makes a second name
// of a file, as a hard or a symbolic link does). A replacement
// (OpenReplacement) obeys the create faults of the name it replaces and,
// when committed, its remove faults: the old file is taken away there.
// Writes to a file opened for kReadWrite go to its end, as appends do.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"

namespace testing_support {

class FakeFileSystem : public common::FileSystem {
 public:
  FakeFileSystem();
  ~FakeFileSystem() override;

  common::FileResult<std::unique_ptr<common::File>> Open(std::string_view name,
                                                         common::OpenMode mode) override;
  common::FileResult<std::unique_ptr<common::File>> OpenReplacement(std::string_view name) override;
  common::FileKind KindOf(std::string_view name) override;
  std::optional<common::FileIdentity> IdentityOf(std::string_view name) override;
  common::FileFault Remove(std::string_view name) override;
  std::string Resolve(std::string_view name) override;

  // Files. SetFile replaces the contents of the file `name` resolves to, or
  // makes a new one spelled `name`.
  void SetFile(std::string_view name, std::string_view bytes);
  // The contents of the file `name` resolves to; nullopt when there is none.
  std::optional<std::string> Contents(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // Every file's name, spelled as stored, in byte order.
  std::vector<std::string> Names() const;
  // Makes `name` a second name of the existing file `existing`.
  void Link(std::string_view existing, std::string_view name);
  // Makes `name` stand for something that is not an ordinary file (a
  // device): KindOf tells so, and an open to read it is refused
  // (kNotAFile).
  void SetDevice(std::string_view name);
  // Marks `name` read-only, or takes the mark away: it is read, but neither
  // written, replaced nor removed (kAccessDenied).
  void SetReadOnly(std::string_view name, bool read_only = true);

  // Faults on request.
  void FailOpen(std::string_view name, common::OpenMode mode, common::FileFault fault);
  void FailRemove(std::string_view name, common::FileFault fault);
  // After `bytes` more bytes written to any file, writes fail with `fault`:
  // the write that passes the limit writes the bytes that fit and reports
  // the fault (a short write).
  void FailWritesAfter(std::uint64_t bytes, common::FileFault fault = common::FileFault::kNoSpace);
  // The same for the writes to one file.
  void FailWritesAfter(std::string_view name, std::uint64_t bytes,
                       common::FileFault fault = common::FileFault::kNoSpace);
  // Reads of `name` deliver the bytes before offset `bytes`, then fail.
  void FailReadsAfter(std::string_view name, std::uint64_t bytes, common::FileFault fault);
  // Closing `name` reports `fault` (the file is closed all the same).
  void FailClose(std::string_view name, common::FileFault fault);

  // Records.
  // Files opened and not yet closed.
  int open_files() const;
  // The names (as stored) of the files open now, one per open handle.
  std::vector<std::string> OpenNames() const;
  // One entry per call, such as "open-read data.out", "create ABC.ASC",
  // "open-readwrite abc.asc", "remove TR.ASC", "close ABC.ASC"; a refused
  // call gets " -> fault" appended (its number in common::FileFault).
  const std::vector<std::string>& calls() const;
  // Bytes written to all files since the start.
  std::uint64_t bytes_written() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// A file over a byte string of its own, readable and writable, without a
// file system (for code that takes a common::File). A read hands out at
// most `read_step` bytes, as a slow pipe would, so that items and line ends
// fall across reads.
class MemoryFile : public common::File {
 public:
  explicit MemoryFile(std::string contents = {},
                      std::size_t read_step = std::numeric_limits<std::size_t>::max())
      : data_(std::move(contents)), read_step_(read_step) {}
  common::FileResult<std::size_t> Read(std::span<std::byte> buffer) override;
  common::FileFault Write(std::span<const std::byte> bytes) override;
  common::FileResult<std::uint64_t> Size() override;
  common::FileFault Seek(std::uint64_t offset) override;
  common::FileFault Truncate(std::uint64_t length) override;
  common::FileFault Close() override;

  const std::string& contents() const { return data_; }
  bool closed() const { return closed_; }

 private:
  std::string data_;
  std::size_t read_step_;
  std::uint64_t position_ = 0;
  bool closed_ = false;
};

}  // namespace testing_support

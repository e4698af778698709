#pragma once
// The output of a run as lines: every write is noted, so that a run that
// fails can cut the output back to its last whole line.

#include <cstdint>
#include <optional>
#include <span>

#include "common/file_system.h"

namespace quarlen {

class OutputLines {
 public:
  // `start`: where the run's output begins in the file (0 for a file
  // created afresh); nullopt for a file opened for appending, where it
  // begins at the file's size at the first write. When that size cannot be
  // told, nothing is ever cut: what the file held stays whatever befalls.
  OutputLines(common::File& output, std::optional<std::uint64_t> start)
      : output_(output), start_(start), start_known_(start.has_value()) {}

  // Writes `bytes` in one write. A write that fails may have put part of
  // its bytes on disk: the file's size then tells how far it got, and the
  // whole lines among those count as written.
  common::FileFault Write(std::span<const std::byte> bytes);

  // After a failure: cuts the output back to the end of the last whole line
  // written when anything after it reached the file (a failed write, or a
  // record written as it came and not yet ended).
  void KeepWholeLines();

 private:
  void Add(std::span<const std::byte> written);

  common::File& output_;
  std::optional<std::uint64_t> start_;
  bool start_known_;  // else taken at the first write

  std::uint64_t bytes_ = 0;  // written by the run
  std::uint64_t whole_ = 0;  // up to and with the last LF written
  bool write_failed_ = false;
};

}  // namespace quarlen

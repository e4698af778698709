#pragma once
// A file system over another one that records every write that reaches a
// file and, on request, fails every write from the n-th on (counted over
// all files from 0): the disk stays broken once it broke. A short write
// hands about half of its bytes on before it reports the fault, as a full
// disk does.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "tests/support/forwarding_file_system.h"

namespace testing_support {

class RecordingFileSystem : public ForwardingFileSystem {
 public:
  struct WriteOut {
    std::string file;  // folded to lower case
    std::string bytes;
    bool completed = false;
  };

  explicit RecordingFileSystem(common::FileSystem& inner) : ForwardingFileSystem(inner) {}

  void FailWritesFrom(std::size_t index, common::FileFault fault, bool short_write);
  const std::vector<WriteOut>& writes() const { return writes_; }
  // The bytes of the write-outs to `file` that completed, in order.
  std::string Completed(std::string_view file) const;
  // The global indexes of the write-outs to `file` (all files when empty).
  std::vector<std::size_t> IndexesOf(std::string_view file) const;

 protected:
  std::unique_ptr<common::File> Wrap(std::string_view name,
                                     std::unique_ptr<common::File> opened) override;

 private:
  class File;

  common::FileFault OnWrite(const std::string& file, std::span<const std::byte> bytes,
                            common::File& inner);

  std::vector<WriteOut> writes_;
  std::optional<std::size_t> fail_from_;
  common::FileFault fault_ = common::FileFault::kNone;
  bool short_write_ = false;
};

}  // namespace testing_support

#pragma once
// The file system of the host, through POSIX calls.

#include "common/file_system.h"

namespace common {

class PosixFileSystem : public FileSystem {
 public:
  FileResult<std::unique_ptr<File>> Open(std::string_view name,
                                         OpenMode mode) override;
  FileFault Remove(std::string_view name) override;
  std::string Resolve(std::string_view name) override;
};

// The fault that an errno value stands for (one table).
FileFault FaultFromErrno(int error_number);

}  // namespace common

#pragma once
// The error code fixer raises for a fault of the file system.

#include "common/file_system.h"
#include "fixer/error.h"

namespace fixer {

// The operation a fault happened in; a fault's code can depend on it.
enum class FileOp { kOpenRead, kCreate, kAppend, kRead, kWrite, kClose, kRemove };

// The error code fixer raises for `fault` during `op`.
// kNone gives kNone's caller nothing to raise: it must not be asked.
ErrorCode CodeForFault(FileOp op, common::FileFault fault);

}  // namespace fixer

// The table that sorts the faults of the file system into error codes.

#include "fixer/fault_code.h"

#include <gtest/gtest.h>

namespace fixer {
namespace {

using common::FileFault;

// The code depends on the operation as well as on the fault. A file not found is just that for a
// read or a removal, but for a create or an append it means that the path is missing. No space is
// a full disk on a write or a close, yet too many files when a file is being created or opened for
// append. Too many open files gives an access error for an append and too many files for the other
// opens.
TEST(CodeForFault, SortsEveryFaultIntoTheReportedCode) {
  // Where a fault stands in several rows with the same code, as kLocked or kAccessDenied do, the
  // rows pin down that the operation makes no difference there. A new exception in CodeForFault
  // needs a row of its own for its pair.
  const struct {
    FileOp op;
    FileFault fault;
    ErrorCode want;
  } kCases[] = {
      {FileOp::kOpenRead, FileFault::kNotFound, ErrorCode::kFileNotFound},
      {FileOp::kRemove, FileFault::kNotFound, ErrorCode::kFileNotFound},
      {FileOp::kCreate, FileFault::kNotFound, ErrorCode::kPathNotFound},
      {FileOp::kAppend, FileFault::kNotFound, ErrorCode::kPathNotFound},
      {FileOp::kOpenRead, FileFault::kPathNotFound, ErrorCode::kPathNotFound},
      {FileOp::kCreate, FileFault::kPathNotFound, ErrorCode::kPathNotFound},
      {FileOp::kOpenRead, FileFault::kAccessDenied, ErrorCode::kPathFileAccessError},
      {FileOp::kWrite, FileFault::kAccessDenied, ErrorCode::kPathFileAccessError},
      {FileOp::kRemove, FileFault::kAccessDenied, ErrorCode::kPathFileAccessError},
      {FileOp::kAppend, FileFault::kLocked, ErrorCode::kPermissionDenied},
      {FileOp::kRead, FileFault::kLocked, ErrorCode::kPermissionDenied},
      {FileOp::kCreate, FileFault::kWriteProtected, ErrorCode::kPermissionDenied},
      {FileOp::kRemove, FileFault::kWriteProtected, ErrorCode::kPermissionDenied},
      {FileOp::kWrite, FileFault::kNoSpace, ErrorCode::kDiskFull},
      {FileOp::kClose, FileFault::kNoSpace, ErrorCode::kDiskFull},
      {FileOp::kCreate, FileFault::kNoSpace, ErrorCode::kTooManyFiles},
      {FileOp::kAppend, FileFault::kNoSpace, ErrorCode::kTooManyFiles},
      {FileOp::kCreate, FileFault::kTooManyOpen, ErrorCode::kTooManyFiles},
      {FileOp::kAppend, FileFault::kTooManyOpen, ErrorCode::kPathFileAccessError},
      {FileOp::kOpenRead, FileFault::kTooManyOpen, ErrorCode::kTooManyFiles},
      {FileOp::kCreate, FileFault::kDirectoryFull, ErrorCode::kTooManyFiles},
      {FileOp::kAppend, FileFault::kDirectoryFull, ErrorCode::kTooManyFiles},
      {FileOp::kOpenRead, FileFault::kNoMemory, ErrorCode::kOutOfMemory},
      {FileOp::kCreate, FileFault::kBadName, ErrorCode::kBadFileName},
      {FileOp::kOpenRead, FileFault::kNoDevice, ErrorCode::kDeviceUnavailable},
      {FileOp::kRead, FileFault::kNotReady, ErrorCode::kDiskNotReady},
      {FileOp::kRead, FileFault::kMediaError, ErrorCode::kDiskMediaError},
      {FileOp::kWrite, FileFault::kWriteFault, ErrorCode::kDeviceFault},
      {FileOp::kRead, FileFault::kIoError, ErrorCode::kDeviceIoError},
      {FileOp::kClose, FileFault::kIoError, ErrorCode::kDeviceIoError},
      {FileOp::kWrite, FileFault::kTooLarge, ErrorCode::kDiskFull},
      {FileOp::kCreate, FileFault::kIsDirectory, ErrorCode::kPathFileAccessError},
      {FileOp::kOpenRead, FileFault::kNotAFile, ErrorCode::kPathFileAccessError},
      {FileOp::kWrite, FileFault::kBrokenPipe, ErrorCode::kDeviceIoError},
  };
  for (const auto& c : kCases) {
    // The trace prints operation and fault as the plain numbers of their enumerators, because the
    // rows have no names. The pair identifies the row that failed, since no pair occurs twice in
    // the table.
    SCOPED_TRACE(testing::Message()
                 << "op " << static_cast<int>(c.op) << " fault " << static_cast<int>(c.fault));
    EXPECT_EQ(c.want, CodeForFault(c.op, c.fault));
  }
}

}  // namespace
}  // namespace fixer

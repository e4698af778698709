#include "fixer/fault_code.h"

namespace fixer {

using common::FileFault;

namespace {

bool IsOpenForWriting(FileOp op) { return op == FileOp::kCreate || op == FileOp::kAppend; }

}  // namespace

// One table: the fault decides the code, and only a few faults depend on
// the operation they met.
ErrorCode CodeForFault(FileOp op, FileFault fault) {
  switch (fault) {
    case FileFault::kNone: break;
    case FileFault::kNotFound:
      // A file to be written is made when missing, so "not found" there can
      // only mean the directory it goes into.
      return IsOpenForWriting(op) ? ErrorCode::kPathNotFound : ErrorCode::kFileNotFound;
    case FileFault::kPathNotFound: return ErrorCode::kPathNotFound;
    case FileFault::kAccessDenied:
    case FileFault::kIsDirectory:
    case FileFault::kNotAFile: return ErrorCode::kPathFileAccessError;
    case FileFault::kLocked:
    case FileFault::kWriteProtected: return ErrorCode::kPermissionDenied;
    case FileFault::kNoSpace:
    case FileFault::kTooLarge:
      // Creating a file needs a directory entry, not data space: a disk
      // without room for one reports what a full directory does.
      return IsOpenForWriting(op) ? ErrorCode::kTooManyFiles : ErrorCode::kDiskFull;
    case FileFault::kTooManyOpen:
      // The appending open reports a missing handle as an access error.
      if (op == FileOp::kAppend) return ErrorCode::kPathFileAccessError;
      if (op == FileOp::kCreate || op == FileOp::kOpenRead) {
        return ErrorCode::kTooManyFiles;
      }
      return ErrorCode::kDeviceIoError;
    case FileFault::kDirectoryFull: return ErrorCode::kTooManyFiles;
    case FileFault::kNoMemory: return ErrorCode::kOutOfMemory;
    case FileFault::kBadName: return ErrorCode::kBadFileName;
    case FileFault::kNoDevice: return ErrorCode::kDeviceUnavailable;
    case FileFault::kNotReady: return ErrorCode::kDiskNotReady;
    case FileFault::kMediaError: return ErrorCode::kDiskMediaError;
    case FileFault::kWriteFault: return ErrorCode::kDeviceFault;
    case FileFault::kBrokenPipe:
    case FileFault::kIoError: return ErrorCode::kDeviceIoError;
  }
  return ErrorCode::kUnprintable;
}

}  // namespace fixer

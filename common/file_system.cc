/*
 * Default opens for hosts that do not override them, built on the host's own virtual IdentityOf
 * and Open, together with the name folding and fault texts that need no host.
 */
#include "common/file_system.h"

#include "common/ascii_case.h"

namespace common {

FileResult<std::unique_ptr<File>> FileSystem::OpenUnlessKnown(std::string_view name, OpenMode mode,
                                                              const KnownFile& known) {
  // A name without an identity, such as a new file's, skips `known` and goes straight to Open,
  // which reports any fault.
  if (const std::optional<FileIdentity> identity = IdentityOf(name); identity && known(*identity)) {
    // ok() is true here although there is no file, so callers must test the value for null too.
    return {nullptr, FileFault::kNone};
  }
  return Open(name, mode);
}

FileResult<std::unique_ptr<File>> FileSystem::OpenKnown(std::string_view name, OpenMode mode,
                                                        const FileIdentity&) {
  return Open(name, mode);
}

std::string FoldNameCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    // Where char is signed, the inner cast makes byte 0x82 arrive as 130, not -126.
    c = static_cast<char>(AsciiLower(static_cast<std::uint8_t>(c)));
  }
  return folded;
}

std::string_view FaultText(FileFault fault) {
  switch (fault) {
    case FileFault::kNone: return "No error";
    case FileFault::kNotFound: return "No such file or directory";
    case FileFault::kPathNotFound: return "No such directory on the path";
    case FileFault::kAccessDenied: return "Permission denied";
    case FileFault::kLocked: return "File is locked or busy";
    case FileFault::kWriteProtected: return "Read-only file system";
    case FileFault::kNoSpace: return "No space left on device";
    case FileFault::kTooLarge: return "File too large";
    case FileFault::kTooManyOpen: return "Too many open files";
    case FileFault::kDirectoryFull: return "Directory full";
    case FileFault::kNoMemory: return "Out of memory";
    case FileFault::kBadName: return "Invalid file name";
    case FileFault::kNoDevice: return "No such device";
    case FileFault::kNotReady: return "Device not ready";
    case FileFault::kMediaError: return "Medium not recognised";
    case FileFault::kWriteFault: return "Write fault";
    case FileFault::kIsDirectory: return "Is a directory";
    case FileFault::kNotAFile: return "Not an ordinary file";
    case FileFault::kBrokenPipe: return "Broken pipe";
    case FileFault::kIoError: return "Input/output error";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new fault lacks its text.
  return "Unknown error";
}

}  // namespace common

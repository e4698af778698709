#include "host/windows_file_system.h"

#include <algorithm>
#include <optional>

#include "common/file_rules.h"
#include "common/host_name.h"

namespace common {
namespace {

common::FileIdentity NeutralIdentity(const BY_HANDLE_FILE_INFORMATION& info) {
  return common::FileIdentity{info.dwVolumeSerialNumber,
                              (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::optional<BY_HANDLE_FILE_INFORMATION> InformationOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return info;
}

std::optional<common::FileIdentity> NeutralIdentity(HANDLE handle) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = InformationOf(handle);
  if (!info) return std::nullopt;
  return NeutralIdentity(*info);
}

struct Win32Fault {
  DWORD error;
  FileFault fault;
};

// The one table from the system's error codes to the failure conditions of
// the disk. A sharing or lock violation is the DOS "Permission denied":
// another program holds the file.
constexpr Win32Fault kWin32Faults[] = {
    {ERROR_FILE_NOT_FOUND, FileFault::kNotFound},
    {ERROR_PATH_NOT_FOUND, FileFault::kPathNotFound},
    {ERROR_DIRECTORY, FileFault::kPathNotFound},
    {ERROR_ACCESS_DENIED, FileFault::kAccessDenied},
    {ERROR_SHARING_VIOLATION, FileFault::kLocked},
    {ERROR_LOCK_VIOLATION, FileFault::kLocked},
    {ERROR_USER_MAPPED_FILE, FileFault::kLocked},
    {ERROR_WRITE_PROTECT, FileFault::kWriteProtected},
    {ERROR_DISK_FULL, FileFault::kNoSpace},
    {ERROR_HANDLE_DISK_FULL, FileFault::kNoSpace},
    {ERROR_TOO_MANY_OPEN_FILES, FileFault::kTooManyOpen},
    {ERROR_CANNOT_MAKE, FileFault::kDirectoryFull},
    {ERROR_NOT_ENOUGH_MEMORY, FileFault::kNoMemory},
    {ERROR_OUTOFMEMORY, FileFault::kNoMemory},
    {ERROR_INVALID_NAME, FileFault::kBadName},
    {ERROR_FILENAME_EXCED_RANGE, FileFault::kBadName},
    {ERROR_BAD_PATHNAME, FileFault::kBadName},
    {ERROR_INVALID_DRIVE, FileFault::kNoDevice},
    {ERROR_BAD_UNIT, FileFault::kNoDevice},
    {ERROR_BAD_NETPATH, FileFault::kNoDevice},
    {ERROR_NOT_READY, FileFault::kNotReady},
    {ERROR_UNRECOGNIZED_MEDIA, FileFault::kMediaError},
    {ERROR_SECTOR_NOT_FOUND, FileFault::kMediaError},
    {ERROR_WRITE_FAULT, FileFault::kWriteFault},
    {ERROR_READ_FAULT, FileFault::kIoError},
    {ERROR_CRC, FileFault::kIoError},
};

FileFault LastFault() { return FaultFromWin32Error(GetLastError()); }

class WindowsFile : public File {
 public:
  // `identity` and `size`, when given, are the ones the open asked for, so
  // that they are not asked again: a file's identity does not change while
  // it is open, and its size stands until it is first read, written,
  // moved in or cut.
  WindowsFile(HANDLE handle, bool append, std::optional<FileIdentity> identity = std::nullopt,
              std::optional<std::uint64_t> size = std::nullopt)
      : handle_(handle), append_(append), identity_(identity), size_(size) {}
  ~WindowsFile() override { Close(); }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  FileResult<std::size_t> Read(std::span<std::byte> buffer) override {
    // A reader asks the size after reading to see another program cut the
    // file meanwhile: from the first read on it is asked of the file.
    size_.reset();
    const auto length = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handle_, buffer.data(), length, &got, nullptr)) {
      // A pipe whose writer has gone is at its end.
      if (GetLastError() == ERROR_BROKEN_PIPE) return {0, FileFault::kNone};
      return {0, LastFault()};
    }
    return {got, FileFault::kNone};
  }

  FileFault Write(std::span<const std::byte> bytes) override {
    size_.reset();
    if (append_) {
      const LARGE_INTEGER zero{};
      if (!SetFilePointerEx(handle_, zero, nullptr, FILE_END)) return LastFault();
    }
    while (!bytes.empty()) {
      const auto length = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD put = 0;
      if (!WriteFile(handle_, bytes.data(), length, &put, nullptr)) return LastFault();
      if (put == 0) return FileFault::kNoSpace;  // no progress: the disk took what it could
      bytes = bytes.subspan(put);
    }
    return FileFault::kNone;
  }

  FileResult<std::uint64_t> Size() override {
    if (size_) return {*size_, FileFault::kNone};
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) return {0, LastFault()};
    return {static_cast<std::uint64_t>(size.QuadPart), FileFault::kNone};
  }

  FileFault Seek(std::uint64_t offset) override {
    size_.reset();
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) return LastFault();
    return FileFault::kNone;
  }

  // SetEndOfFile cuts at the file pointer; the pointer is put back, as a
  // truncation leaves the position of the next write alone.
  FileFault Truncate(std::uint64_t length) override {
    size_.reset();
    LARGE_INTEGER zero{}, here;
    if (!SetFilePointerEx(handle_, zero, &here, FILE_CURRENT)) return LastFault();
    if (const FileFault fault = Seek(length); fault != FileFault::kNone) return fault;
    const bool cut = SetEndOfFile(handle_) != 0;
    const FileFault fault = cut ? FileFault::kNone : LastFault();
    SetFilePointerEx(handle_, here, nullptr, FILE_BEGIN);
    return fault;
  }

  FileFault Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return FileFault::kNone;
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    read_.Release();
    return CloseHandle(handle) ? FileFault::kNone : LastFault();
  }

  std::optional<FileIdentity> Identity() override {
    if (handle_ == INVALID_HANDLE_VALUE) return std::nullopt;
    if (!identity_) identity_ = NeutralIdentity(handle_);
    return identity_;
  }

  // Counts the file among the run's files open for reading until it closes.
  void NoteRead(OpenReads::Entry read) { read_ = std::move(read); }

  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
  bool append_;
  std::optional<FileIdentity> identity_;  // asked once
  std::optional<std::uint64_t> size_;     // the open's, until read, written, moved in or cut
  OpenReads::Entry read_;
};

// The Windows parts of a replacement: the copy is moved over the file it
// replaces, and the old file stays open, locked against reading and writing
// (but not against the move), until the copy is closed.
class WindowsReplacementParts : public ReplacementParts {
 public:
  WindowsReplacementParts(HANDLE handle, std::wstring work, std::wstring target, HANDLE old)
      : copy_(handle, false), work_(std::move(work)), target_(std::move(target)), old_(old) {}
  ~WindowsReplacementParts() override { ReleaseOld(); }

  File& Copy() override { return copy_; }
  FileFault Flush() override {
    return FlushFileBuffers(copy_.handle()) ? FileFault::kNone : LastFault();
  }
  // The system moves no file over one that is open, whatever its sharing:
  // the old file's lock ends a moment before its replacement.
  FileFault MoveOver() override {
    ReleaseOld();
    return MoveFileExW(work_.c_str(), target_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? FileFault::kNone
               : LastFault();
  }
  void RemoveCopy() override { DeleteFileW(work_.c_str()); }
  FileResult<std::uint64_t> OldSize() override {
    LARGE_INTEGER size;
    if (old_ == INVALID_HANDLE_VALUE) return {};
    if (!GetFileSizeEx(old_, &size)) return {0, LastFault()};
    return {static_cast<std::uint64_t>(size.QuadPart), FileFault::kNone};
  }
  void ReleaseOld() override {
    if (old_ != INVALID_HANDLE_VALUE) CloseHandle(old_);
    old_ = INVALID_HANDLE_VALUE;
  }

 private:
  WindowsFile copy_;
  std::wstring work_;
  std::wstring target_;
  HANDLE old_;
};

// The directory part of `name` with its separator ("" for the current
// directory); either slash and a drive's colon end it.
std::size_t DirectoryLength(std::string_view name) {
  const std::size_t separator = name.find_last_of("\\/:");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

std::optional<DWORD> AttributesOf(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

// The file `path` names, opened only to be looked at: no access to its
// data, so no sharing mode of another open refuses it.
HANDLE OpenToLookAt(const std::wstring& path) {
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<FileIdentity> IdentityOfPath(const std::wstring& path) {
  const HANDLE handle = OpenToLookAt(path);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = NeutralIdentity(handle);
  CloseHandle(handle);
  return identity;
}

// A file with the read-only attribute is neither written nor deleted.
bool IsReadOnlyFile(const std::wstring& path) {
  const std::optional<DWORD> attributes = AttributesOf(path);
  return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (*attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace

std::optional<WindowsFileIdentity> IdentityOfHandle(HANDLE handle) {
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = InformationOf(handle);
  if (!info) return std::nullopt;
  return WindowsFileIdentity{info->dwVolumeSerialNumber, info->nFileIndexHigh, info->nFileIndexLow};
}

std::unique_ptr<File> FileOfHandle(HANDLE handle, bool append) {
  return std::make_unique<WindowsFile>(handle, append);
}

FileFault FaultFromWin32Error(DWORD error) {
  for (const Win32Fault& row : kWin32Faults) {
    if (row.error == error) return row.fault;
  }
  return FileFault::kIoError;
}

std::wstring WideName(std::string_view name) {
  const std::u16string wide = Utf16HostName(name);
  return std::wstring(wide.begin(), wide.end());
}

std::optional<std::string> NarrowName(std::wstring_view name) {
  return NameOfUtf16(std::u16string(name.begin(), name.end()));
}

// The system finds the file whatever the letter case; its entry gives the
// spelling on disk. Names with wildcards are taken as they are.
std::string WindowsFileSystem::ResolveName(std::string_view name) {
  std::string spelled(name);
  const std::size_t directory = DirectoryLength(name);
  if (spelled.size() == directory || spelled.find_first_of("*?") != std::string::npos) {
    return spelled;
  }
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(WideName(name).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return spelled;
  FindClose(search);
  const std::optional<std::string> on_disk = NarrowName(found.cFileName);
  if (!on_disk) return spelled;
  return spelled.substr(0, directory) + *on_disk;
}

FileResult<std::unique_ptr<File>> WindowsFileSystem::OpenName(std::string_view name, OpenMode mode,
                                                              const KnownFile* known) {
  const std::wstring path = WideName(ResolveName(name));
  // A file the caller knows may be one it holds open, which the sharing of
  // an open to write would refuse: it is looked at first, without access.
  if (known != nullptr) {
    if (const std::optional<FileIdentity> identity = IdentityOfPath(path);
        identity && (*known)(*identity)) {
      return {nullptr, FileFault::kNone};
    }
  }
  if (RefusesReadOnly(mode) && IsReadOnlyFile(path)) return {nullptr, FileFault::kAccessDenied};
  // Reading shares reading; writing shares nothing. A file to create is
  // emptied only after the checks on the opened file.
  const bool writing = mode != OpenMode::kRead;
  const auto open_sharing = [&](DWORD share) {
    return CreateFileW(path.c_str(), writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, share,
                       nullptr, writing ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  };
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE handle = open_sharing(writing ? 0 : FILE_SHARE_READ);
  // A device is shared by nature and never locked: written to with every
  // sharing, whoever else has it open.
  bool disk = false;
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!writing || error != ERROR_SHARING_VIOLATION || KindOfName(name) != FileKind::kOther) {
      return {nullptr, FaultFromWin32Error(error)};
    }
    handle = open_sharing(kShareAll);
  } else if (GetFileType(handle) == FILE_TYPE_DISK) {
    disk = true;
  } else if (writing) {
    CloseHandle(handle);
    handle = open_sharing(kShareAll);
  }
  if (handle == INVALID_HANDLE_VALUE) return {nullptr, LastFault()};
  // The one look at the opened file: its identity and size (none for a
  // device or a pipe).
  const std::optional<BY_HANDLE_FILE_INFORMATION> info = InformationOf(handle);
  std::optional<FileIdentity> identity;
  std::optional<std::uint64_t> size;
  if (info) identity = NeutralIdentity(*info);
  if (info && disk) size = (std::uint64_t{info->nFileSizeHigh} << 32) | info->nFileSizeLow;
  // A device has no end to seek to.
  auto file =
      std::make_unique<WindowsFile>(handle, mode == OpenMode::kReadWrite && disk, identity, size);
  // A device (NUL, CON) or a pipe is no file on a disk; the sharing refuses
  // a file this run reads under any name, and the files open for reading
  // are looked at too, as a link's sharing is not kept by every file system.
  const OpenedKind kind = disk ? OpenedKind::kOrdinary : OpenedKind::kOther;
  if (const FileFault fault = RefusalOfOpened(mode, kind, identity, reads());
      fault != FileFault::kNone) {
    return {nullptr, fault};
  }
  // An empty file is left as it is, its change time too.
  const bool empty = info && info->nFileSizeHigh == 0 && info->nFileSizeLow == 0;
  if (EmptiesOnOpen(mode, kind) && !empty) {
    if (const FileFault fault = file->Truncate(0); fault != FileFault::kNone) {
      return {nullptr, fault};
    }
  }
  if (!writing && identity) file->NoteRead(reads().Note(*identity));
  return {std::move(file), FileFault::kNone};
}

FileResult<std::unique_ptr<File>> WindowsFileSystem::OpenReplacementName(std::string_view name) {
  const std::wstring target = WideName(ResolveName(name));
  if (IsReadOnlyFile(target)) return {nullptr, FileFault::kAccessDenied};
  // The old file, held open and locked as a file being written, but for
  // the move that replaces it.
  HANDLE old = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  auto refuse = [&old](FileFault fault) {
    if (old != INVALID_HANDLE_VALUE) CloseHandle(old);
    return FileResult<std::unique_ptr<File>>{nullptr, fault};
  };
  if (old == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) {
    return refuse(LastFault());
  }
  if (old != INVALID_HANDLE_VALUE) {
    const OpenedKind kind =
        GetFileType(old) == FILE_TYPE_DISK ? OpenedKind::kOrdinary : OpenedKind::kOther;
    if (const FileFault fault = RefusalOfReplaced(kind, NeutralIdentity(old), reads());
        fault != FileFault::kNone) {
      return refuse(fault);
    }
  }
  // A copy left by a run that was killed is taken over and emptied; one
  // another run is writing is locked. It shares only its own move.
  const std::wstring work = WorkNameOf(target);
  const HANDLE handle = CreateFileW(work.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return refuse(LastFault());
  return {std::make_unique<ReplacementFile>(
              std::make_unique<WindowsReplacementParts>(handle, work, target, old)),
          FileFault::kNone};
}

std::optional<FileIdentity> WindowsFileSystem::IdentityOfName(std::string_view name) {
  return IdentityOfPath(WideName(ResolveName(name)));
}

FileKind WindowsFileSystem::KindOfName(std::string_view name) {
  const HANDLE handle = OpenToLookAt(WideName(ResolveName(name)));
  if (handle == INVALID_HANDLE_VALUE) return FileKind::kAbsent;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK &&
                    GetFileInformationByHandle(handle, &info) &&
                    (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(handle);
  return disk ? FileKind::kOrdinary : FileKind::kOther;
}

FileFault WindowsFileSystem::RemoveName(std::string_view name) {
  const std::wstring path = WideName(ResolveName(name));
  if (IsReadOnlyFile(path)) return FileFault::kAccessDenied;
  return DeleteFileW(path.c_str()) ? FileFault::kNone : LastFault();
}

}  // namespace common

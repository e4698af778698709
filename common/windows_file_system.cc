#include "common/windows_file_system.h"

#include <algorithm>
#include <optional>

#include "common/console_cells.h"
#include "common/cp437.h"

namespace common {
namespace {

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
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
  ~WindowsFile() override { Close(); }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  FileResult<std::size_t> Read(std::span<std::byte> buffer) override {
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
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size)) return {0, LastFault()};
    return {static_cast<std::uint64_t>(size.QuadPart), FileFault::kNone};
  }

  FileFault Seek(std::uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) return LastFault();
    return FileFault::kNone;
  }

  // SetEndOfFile cuts at the file pointer; the pointer is put back, as a
  // truncation leaves the position of the next write alone.
  FileFault Truncate(std::uint64_t length) override {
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
    return CloseHandle(handle) ? FileFault::kNone : LastFault();
  }

 private:
  HANDLE handle_;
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

// A file with the read-only attribute is neither written nor deleted.
bool IsReadOnlyFile(const std::wstring& path) {
  const std::optional<DWORD> attributes = AttributesOf(path);
  return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (*attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace

std::unique_ptr<File> FileOfHandle(HANDLE handle) { return std::make_unique<WindowsFile>(handle); }

FileFault FaultFromWin32Error(DWORD error) {
  for (const Win32Fault& row : kWin32Faults) {
    if (row.error == error) return row.fault;
  }
  return FileFault::kIoError;
}

std::wstring WideName(std::string_view name) {
  std::wstring wide;
  wide.reserve(name.size());
  for (const char c : name) {
    const auto code = static_cast<std::uint8_t>(c);
    wide.push_back(static_cast<wchar_t>(code < 32 ? char16_t{code} : Cp437ToUtf16(code)));
  }
  return wide;
}

std::optional<std::string> NarrowName(std::wstring_view name) {
  std::string narrow;
  narrow.reserve(name.size());
  for (const wchar_t c : name) {
    const std::optional<std::uint8_t> code = Cp437FromUnicode(static_cast<char32_t>(c));
    if (!code) return std::nullopt;
    narrow.push_back(static_cast<char>(*code));
  }
  return narrow;
}

// The system finds the file whatever the letter case; its entry gives the
// spelling on disk. Names with wildcards are taken as they are.
std::string WindowsFileSystem::Resolve(std::string_view name) {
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

FileResult<std::unique_ptr<File>> WindowsFileSystem::Open(std::string_view name,
                                                          OpenMode mode) {
  const std::wstring path = WideName(Resolve(name));
  // Looked at before the open, which would already empty a file to create.
  if (mode != OpenMode::kRead && IsReadOnlyFile(path)) return {nullptr, FileFault::kAccessDenied};
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (mode == OpenMode::kCreate) {
    access = GENERIC_WRITE;
    disposition = CREATE_ALWAYS;
  } else if (mode == OpenMode::kReadWrite) {
    access = GENERIC_READ | GENERIC_WRITE;
    disposition = OPEN_ALWAYS;
  }
  // Others may read, write and delete the file meanwhile, as on POSIX.
  const HANDLE handle =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {nullptr, LastFault()};
  return {std::make_unique<WindowsFile>(handle), FileFault::kNone};
}

FileFault WindowsFileSystem::Remove(std::string_view name) {
  const std::wstring path = WideName(Resolve(name));
  if (IsReadOnlyFile(path)) return FileFault::kAccessDenied;
  return DeleteFileW(path.c_str()) ? FileFault::kNone : LastFault();
}

}  // namespace common

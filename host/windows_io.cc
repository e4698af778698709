#include "host/windows_io.h"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "common/cp437.h"
#include "host/windows_file_system.h"
#include "host/windows_session.h"  // IsConsoleHandle
#include "quarlen/conversion_files.h"

namespace quarlen {

namespace {

using common::FileFault;
using common::WindowsFileIdentity;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsStandardStream(const std::string& name) { return name == kStandardStream; }

// The system takes an empty name for a path it cannot find; it names no
// file, as on every other system.
FileFault OpenFault(const std::string& name) {
  return name.empty() ? FileFault::kNotFound : common::FaultFromWin32Error(GetLastError());
}

// A handle of its own for a standard stream, so that closing it leaves the
// stream itself alone.
HANDLE DuplicateOf(DWORD standard) {
  HANDLE own = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(standard), GetCurrentProcess(), &own, 0,
                       FALSE, DUPLICATE_SAME_ACCESS)) {
    return INVALID_HANDLE_VALUE;
  }
  return own;
}

// The identity of the file `name` denotes now, if any; opened without
// access, so a file others hold open is looked at too.
std::optional<WindowsFileIdentity> IdentityOfNamedFile(const std::string& name) {
  const HANDLE handle = CreateFileW(common::WideName(name).c_str(), 0, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<WindowsFileIdentity> identity = common::IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

bool IsDisk(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

// Where the next read or write of `handle` goes.
std::optional<std::uint64_t> PositionOf(HANDLE handle) {
  LARGE_INTEGER zero{}, at{};
  if (!SetFilePointerEx(handle, zero, &at, FILE_CURRENT)) return std::nullopt;
  return static_cast<std::uint64_t>(at.QuadPart);
}

// True for a handle granted the right to append but not to write in place:
// the system puts every write at the file's end. The granted rights come
// from the file's access information (NtQueryInformationFile, class 8).
bool OnlyAppends(HANDLE handle) {
  struct IoStatus {
    void* status_or_pointer;
    ULONG_PTR information;
  };
  using Query = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
  constexpr int kFileAccessInformation = 8;
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto query = ntdll == nullptr ? nullptr
                                      : reinterpret_cast<Query>(reinterpret_cast<void*>(
                                            GetProcAddress(ntdll, "NtQueryInformationFile")));
  IoStatus status{};
  ACCESS_MASK granted = 0;
  if (query == nullptr ||
      query(handle, &status, &granted, sizeof granted, kFileAccessInformation) < 0) {
    return false;
  }
  return (granted & FILE_APPEND_DATA) != 0 && (granted & FILE_WRITE_DATA) == 0;
}

// A name in the device namespace, \\.\NAME or \\?\NAME (pipes among them).
bool IsDeviceName(const std::string& name) {
  return name.size() >= 4 && (name[0] == '\\' || name[0] == '/') &&
         (name[1] == '\\' || name[1] == '/') && (name[2] == '.' || name[2] == '?') &&
         (name[3] == '\\' || name[3] == '/');
}

FileIdentity IdentityOf(const WindowsFileIdentity& id) {
  return FileIdentity{std::get<0>(id), std::get<1>(id), std::get<2>(id)};
}

// What the policy asks of an open handle; a file on disk only is ordinary
// and has an identity.
HostOpen Opened(HANDLE handle, const std::string& name) {
  HostOpen opened;
  if (handle == INVALID_HANDLE_VALUE) {
    opened.refused_by_lock = GetLastError() == ERROR_SHARING_VIOLATION;
    opened.fault = opened.refused_by_lock ? FileFault::kLocked : OpenFault(name);
    return opened;
  }
  opened.file = common::FileOfHandle(handle);
  opened.native = reinterpret_cast<std::intptr_t>(handle);
  LARGE_INTEGER size{};
  if (!IsDisk(handle) || !GetFileSizeEx(handle, &size)) return opened;
  opened.facts.ordinary = true;
  if (const auto identity = common::IdentityOfHandle(handle)) {
    opened.facts.identity = IdentityOf(*identity);
  }
  opened.facts.position = PositionOf(handle).value_or(0);
  opened.facts.size = static_cast<std::uint64_t>(size.QuadPart);
  opened.facts.only_appends = OnlyAppends(handle);
  return opened;
}

class WindowsConversionHost : public ConversionHost {
 public:
  // A device's name (a pipe's) is not opened for the look, which would take
  // the pipe's one end; nor is anything but a file on disk compared.
  std::optional<FileIdentity> IdentityOfName(const std::string& name, bool output) override {
    if (IsStandardStream(name)) {
      const HANDLE handle = GetStdHandle(output ? STD_OUTPUT_HANDLE : STD_INPUT_HANDLE);
      if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !IsDisk(handle)) {
        return std::nullopt;
      }
      const auto identity = common::IdentityOfHandle(handle);
      return identity ? std::optional<FileIdentity>(IdentityOf(*identity)) : std::nullopt;
    }
    if (IsDeviceName(name)) return std::nullopt;
    const auto identity = IdentityOfNamedFile(name);
    return identity ? std::optional<FileIdentity>(IdentityOf(*identity)) : std::nullopt;
  }

  // Names are compared by the files they denote; the system's own spelling
  // of a path is not looked at.
  std::optional<std::string> ResolvedPath(const std::string&) override { return std::nullopt; }

  // Opened with a sharing that lets others read it only: the shared lock. A
  // file another program writes is refused as locked.
  HostOpen OpenInput(const std::string& name) override {
    if (IsStandardStream(name)) return Opened(DuplicateOf(STD_INPUT_HANDLE), name);
    return Opened(CreateFileW(common::WideName(name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                  name);
  }

  // Opened without emptying it and sharing nothing: the exclusive lock.
  HostOpen OpenOutput(const std::string& name) override {
    if (IsStandardStream(name)) return Opened(DuplicateOf(STD_OUTPUT_HANDLE), name);
    return Opened(CreateFileW(common::WideName(name).c_str(), GENERIC_WRITE, 0, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                  name);
  }

  // The opens locked the named files by their sharing; a standard stream
  // the shell opened is written as the shell shares it.
  FileFault Lock(const HostOpen&, bool) override { return FileFault::kNone; }

  bool MaybeOneFile(const HostOpen&, const HostOpen&) override { return false; }

  // The console's break handler runs on a thread of its own, so no signal
  // mask is needed.
  unsigned Processors() override { return std::max(1u, std::thread::hardware_concurrency()); }
};

}  // namespace

std::unique_ptr<ConversionHost> OpenHostConversionFiles() {
  return std::make_unique<WindowsConversionHost>();
}

HandleLineSource::HandleLineSource(HANDLE handle)
    : handle_(handle), console_(common::IsConsoleHandle(handle)) {}

std::size_t HandleLineSource::ReadSome(char* buffer, std::size_t most) {
  DWORD got = 0;
  if (!console_) {
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(most), &got, nullptr)) return 0;
    return got;
  }
  std::array<wchar_t, 512> wide;
  const auto length = static_cast<DWORD>(std::min(most, wide.size()));
  if (!ReadConsoleW(handle_, wide.data(), length, &got, nullptr) || got == 0) return 0;
  for (DWORD i = 0; i < got; ++i) {
    // A character the code page lacks is kept as '?', as the console would
    // turn it into its code page.
    const std::optional<std::uint8_t> code =
        wide[i] < 32 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(wide[i]))
                     : common::Cp437FromUnicode(static_cast<char32_t>(wide[i]));
    buffer[i] = static_cast<char>(code.value_or('?'));
  }
  // Ctrl+Z typed at the start of a line ends the console's input.
  return buffer[0] == '\x1a' ? 0 : got;
}

std::unique_ptr<LineSource> OpenStandardInputLines() {
  return std::make_unique<HandleLineSource>(GetStdHandle(STD_INPUT_HANDLE));
}

// A write to a pipe whose reader has gone fails with ERROR_NO_DATA on
// Windows, and no size limit ends a process: nothing needs to be done.
void KeepRunningOnFailedWrites() {}

}  // namespace quarlen

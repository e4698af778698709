#pragma once
// The file system of the host, through the Windows API. Names are code page
// 437 bytes, turned into UTF-16 by the mapping of common/host_name.h (never
// the system's ANSI code page), so a name means the same file whatever the
// machine's settings; the file system's own case-insensitivity resolves
// them. The locks of common/file_system.h are the system's sharing modes:
// a file open for reading shares reading only, one open for writing shares
// nothing, so a sharing violation (kLocked) refuses what the locks refuse,
// for this run and for others, under any name of the file.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "common/file_rules.h"
#include "common/file_system.h"

namespace common {

// A file's identity: its volume's serial number and its index there.
using WindowsFileIdentity = std::tuple<DWORD, DWORD, DWORD>;
// The identity of the file open as `handle`; nullopt when the system cannot
// tell (a device, a pipe).
std::optional<WindowsFileIdentity> IdentityOfHandle(HANDLE handle);

class WindowsFileSystem : public RuledFileSystem {
 protected:
  FileResult<std::unique_ptr<File>> OpenName(std::string_view name, OpenMode mode,
                                             const KnownFile* known) override;
  FileResult<std::unique_ptr<File>> OpenReplacementName(std::string_view name) override;
  FileKind KindOfName(std::string_view name) override;
  std::optional<FileIdentity> IdentityOfName(std::string_view name) override;
  FileFault RemoveName(std::string_view name) override;
  std::string ResolveName(std::string_view name) override;
};

// A file over an open handle, which it owns and closes; with `append`,
// every write goes to the file's end as it is then.
std::unique_ptr<File> FileOfHandle(HANDLE handle, bool append = false);

// `name`'s code page 437 bytes as a UTF-16 name (common/host_name.h): bytes
// below 32 as those code points (the system refuses them), 127 as itself,
// every other byte as its glyph.
std::wstring WideName(std::string_view name);
// A UTF-16 name in code page 437; nullopt when it is no such name.
std::optional<std::string> NarrowName(std::wstring_view name);

// The fault that a Win32 error code stands for (one table).
FileFault FaultFromWin32Error(DWORD error);

}  // namespace common

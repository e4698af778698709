#pragma once
// The file system of the host, through the Windows API. Names are code page
// 437 bytes, turned into UTF-16 through that code page explicitly (never the
// system's ANSI code page), so a name means the same file whatever the
// machine's settings; the file system's own case-insensitivity resolves
// them.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/file_system.h"

namespace common {

class WindowsFileSystem : public FileSystem {
 public:
  FileResult<std::unique_ptr<File>> Open(std::string_view name, OpenMode mode) override;
  FileFault Remove(std::string_view name) override;
  std::string Resolve(std::string_view name) override;
};

// A file over an open handle, which it owns and closes.
std::unique_ptr<File> FileOfHandle(HANDLE handle);

// `name`'s code page 437 bytes as a UTF-16 name: bytes below 32 as those
// code points (the system refuses them), every other byte as its glyph.
std::wstring WideName(std::string_view name);
// A UTF-16 name in code page 437; nullopt when a character has no code.
std::optional<std::string> NarrowName(std::wstring_view name);

// The fault that a Win32 error code stands for (one table).
FileFault FaultFromWin32Error(DWORD error);

}  // namespace common

#include "quarlen/windows_io.h"

#include <algorithm>
#include <array>

#include "common/console_cells.h"
#include "common/cp437.h"
#include "common/windows_file_system.h"
#include "common/windows_host.h"
#include "quarlen/first_block.h"
#include "quarlen/tty_reports.h"

namespace quarlen {

namespace {

using common::FileFault;
using common::FileResult;

FileFault LastFault() { return common::FaultFromWin32Error(GetLastError()); }

// The system takes an empty name for a path it cannot find; it names no
// file, as on every other system.
FileFault OpenFault(const std::string& name) {
  return name.empty() ? FileFault::kNotFound : LastFault();
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A disk file, seen through a view mapped in turn over the size it had
// when opened; then read on from there, for anything appended since (and
// wherever a mapping is refused, as for an empty file).
class MappedSource : public BlockSource {
 public:
  MappedSource(HANDLE handle, std::uint64_t size)
      : handle_(handle), size_(size), file_(common::FileOfHandle(handle)), reads_(*file_) {
    if (size_ > 0) mapping_ = CreateFileMappingW(handle_, nullptr, PAGE_READONLY, 0, 0, nullptr);
  }
  ~MappedSource() override { Close(); }
  MappedSource(const MappedSource&) = delete;
  MappedSource& operator=(const MappedSource&) = delete;

  FileResult<std::span<const std::byte>> Next() override {
    Unmap();
    if (mapping_ != nullptr && offset_ < size_ && !reading_) {
      const auto length =
          static_cast<std::size_t>(std::min<std::uint64_t>(kViewSize, size_ - offset_));
      void* at = MapViewOfFile(mapping_, FILE_MAP_READ, static_cast<DWORD>(offset_ >> 32),
                               static_cast<DWORD>(offset_), length);
      if (at != nullptr) {
        view_ = static_cast<const std::byte*>(at);
        offset_ += length;
        return {std::span<const std::byte>(view_, length), FileFault::kNone};
      }
    }
    if (!reading_) {
      reading_ = true;
      if (const FileFault fault = file_->Seek(offset_); fault != FileFault::kNone) {
        return {{}, fault};
      }
    }
    return reads_.Next();
  }

  FileFault Close() override {
    Unmap();
    if (mapping_ != nullptr) CloseHandle(mapping_);
    mapping_ = nullptr;
    return file_->Close();
  }

 private:
  void Unmap() {
    if (view_ != nullptr) UnmapViewOfFile(view_);
    view_ = nullptr;
  }

  HANDLE handle_;
  std::uint64_t size_;
  std::uint64_t offset_ = 0;
  HANDLE mapping_ = nullptr;
  const std::byte* view_ = nullptr;
  bool reading_ = false;
  std::unique_ptr<common::File> file_;
  FileBlockSource reads_;
};

// The identity of the file `name` denotes now, if any; opened without
// access, so a file others hold open is looked at too.
std::optional<common::WindowsFileIdentity> IdentityOfName(const std::wstring& name) {
  const HANDLE handle = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<common::WindowsFileIdentity> identity = common::IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

RunOutcome Failed(RunFailure failure, FileFault fault) { return RunOutcome{failure, fault}; }

}  // namespace

OpenedFiles OpenConversionFiles(const FileNames& names) {
  OpenedFiles files;
  const HANDLE in = CreateFileW(common::WideName(names.input).c_str(), GENERIC_READ, kShareAll,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) {
    files.outcome = Failed(RunFailure::kOpenInput, OpenFault(names.input));
    return files;
  }
  const bool disk = GetFileType(in) == FILE_TYPE_DISK;
  LARGE_INTEGER size{};
  const std::optional<common::WindowsFileIdentity> in_identity =
      disk ? common::IdentityOfHandle(in) : std::nullopt;
  if (disk && GetFileSizeEx(in, &size)) {
    files.input = std::make_unique<MappedSource>(in, static_cast<std::uint64_t>(size.QuadPart));
  } else {
    files.input = std::make_unique<OwnedFileBlockSource>(common::FileOfHandle(in));
  }

  // Creating the output would empty the input before a byte of it is read.
  // Only disk files are compared: a device under both names (NUL, say)
  // loses nothing.
  const std::wstring output = common::WideName(names.output);
  if (in_identity && IdentityOfName(output) == in_identity) {
    files.outcome = Failed(RunFailure::kSameFile, FileFault::kNone);
    return files;
  }

  if (!ReadFirstBlock(files)) return files;

  const HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    files.outcome = Failed(RunFailure::kCreateOutput, OpenFault(names.output));
    return files;
  }
  files.output = common::FileOfHandle(out);
  return files;
}

HandleLineSource::HandleLineSource(HANDLE handle)
    : handle_(handle), console_(common::IsConsoleHandle(handle)) {}

bool HandleLineSource::ReadBlock() {
  if (console_) {
    std::array<wchar_t, 512> wide;
    DWORD got = 0;
    if (!ReadConsoleW(handle_, wide.data(), wide.size(), &got, nullptr) || got == 0) {
      return false;
    }
    std::string bytes;
    for (DWORD i = 0; i < got; ++i) {
      // A character the code page lacks is kept as '?', as the console
      // would turn it into its code page.
      const std::optional<std::uint8_t> code =
          wide[i] < 32 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(wide[i]))
                       : common::Cp437FromUnicode(static_cast<char32_t>(wide[i]));
      bytes.push_back(static_cast<char>(code.value_or('?')));
    }
    // Ctrl+Z typed at the start of a line ends the console's input.
    if (bytes.starts_with('\x1a')) return false;
    lines_.Append(bytes);
    return true;
  }
  std::array<char, 4096> buffer;
  DWORD got = 0;
  if (!ReadFile(handle_, buffer.data(), buffer.size(), &got, nullptr) || got == 0) return false;
  lines_.Append(std::string_view(buffer.data(), got));
  return true;
}

std::optional<std::string> HandleLineSource::ReadLine() {
  for (;;) {
    if (auto line = lines_.Next(at_end_)) return line;
    if (at_end_) return std::nullopt;
    if (!ReadBlock()) at_end_ = true;
  }
}

std::unique_ptr<LineSource> OpenStandardInputLines() {
  return std::make_unique<HandleLineSource>(GetStdHandle(STD_INPUT_HANDLE));
}

// The reports go into the console's cells at the cursor's row from
// column 4, black on green, without moving the cursor.
std::unique_ptr<ReportBoard> OpenReportBoard(common::HostConsole& console) {
  const HANDLE output = console.parts().session.output();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (console.parts().session.headless() || !GetConsoleScreenBufferInfo(output, &info)) {
    return std::make_unique<NoReportBoard>();
  }
  const COORD at{static_cast<SHORT>(info.srWindow.Left + 3), info.dwCursorPosition.Y};
  return std::make_unique<TtyReportBoard>([output, at](std::string_view text) {
    const std::u16string wide = common::Cp437TextToUtf16(text);
    const auto length = static_cast<DWORD>(wide.size());
    DWORD done = 0;
    WriteConsoleOutputCharacterW(output, reinterpret_cast<const WCHAR*>(wide.data()), length, at,
                                 &done);
    FillConsoleOutputAttribute(output, common::ConsoleAttribute(0, 2), length, at, &done);
  });
}

// A write to a pipe whose reader has gone fails with ERROR_NO_DATA on
// Windows; nothing ends the process for it.
void KeepRunningOnClosedOutput() {}

}  // namespace quarlen

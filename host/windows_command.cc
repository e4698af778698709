#include "host/windows_command.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/batch_text.h"
#include "host/windows_file_system.h"

namespace common {
namespace {

std::wstring Processor() {
  const DWORD length = GetEnvironmentVariableW(L"COMSPEC", nullptr, 0);
  if (length > 1) {
    std::vector<wchar_t> value(length);
    const DWORD got = GetEnvironmentVariableW(L"COMSPEC", value.data(), length);
    if (got > 0 && got < length) return std::wstring(value.data(), got);
  }
  return L"cmd.exe";
}

CommandOutcome OutcomeOfError(DWORD error) {
  switch (error) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT: return CommandOutcome::kNoMemory;
    default: return CommandOutcome::kCannotStart;
  }
}

// While the child runs, Ctrl+C and Ctrl+Break are the child's: this
// process ignores them, as system() does. The handler is called before the
// console session's; the flag that SetConsoleCtrlHandler(nullptr, TRUE)
// sets would be inherited by the child instead.
BOOL WINAPI IgnoreBreak(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

class IgnoreInterrupts {
 public:
  IgnoreInterrupts() { SetConsoleCtrlHandler(IgnoreBreak, TRUE); }
  ~IgnoreInterrupts() { SetConsoleCtrlHandler(IgnoreBreak, FALSE); }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;
};

// The bytes of an ordinary file; nullopt when it cannot be read whole.
std::optional<std::string> ReadWholeFile(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char block[64 * 1024];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, block, sizeof block, &got, nullptr) != FALSE) && got > 0) {
    bytes.append(block, got);
  }
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

// A private copy of a batch file's script in the temporary folder, removed
// when it goes. It ends in ".bat", so that the processor runs it as one.
class PrivateCopy {
 public:
  PrivateCopy() = default;
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  ~PrivateCopy() {
    if (!path_.empty()) DeleteFileW(path_.c_str());
  }
  // False when no copy could be written.
  bool Write(std::string_view text) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::wstring path = std::wstring(folder, length) + L"fixer-" +
                          std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) +
                          L".bat";
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS) continue;
        return false;
      }
      path_ = std::move(path);
      DWORD wrote = 0;
      const BOOL ok =
          WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
      return CloseHandle(file) != FALSE && ok != FALSE && wrote == text.size();
    }
    return false;
  }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

}  // namespace

std::wstring CommandLineForScript(std::wstring_view processor, std::wstring_view script,
                                  const std::vector<std::string>& arguments) {
  // The processor takes the outer quotes off "/C "..."", which leaves the
  // script's name quoted whatever the other words hold.
  std::wstring line = L"\"";
  line += processor;
  line += L"\" /C \"\"";
  line += script;
  line += L"\"";
  for (const std::string& word : arguments) {
    line += L" ";
    line += WideName(word);
  }
  line += L"\"";
  return line;
}

std::wstring CommandLineFor(std::wstring_view processor, std::string_view command) {
  std::wstring line = L"\"";
  line += processor;
  line += L"\"";
  if (!command.empty()) {
    line += L" /C ";
    line += WideName(command);
  }
  return line;
}

// A batch file that holds a byte 26 runs as a private copy of its text
// before that byte: the processor would run the rest too (the byte itself
// as a command). One that holds a NUL byte before it runs not at all.
CommandResult WindowsCommandProcessor::Run(std::string_view command) {
  const std::wstring processor = Processor();
  std::wstring line = CommandLineFor(processor, command);
  PrivateCopy copy;
  if (const std::optional<BatchCall> call = BatchCallOf(command)) {
    if (const std::optional<std::string> bytes = ReadWholeFile(WideName(call->file))) {
      const BatchText text = BatchTextOf(*bytes);
      if (text.holds_nul) return CommandOutcome::kNotText;
      if (text.cut) {
        if (!copy.Write(text.script)) return CommandOutcome::kCannotStart;
        line = CommandLineForScript(processor, copy.path(), call->arguments);
      }
    }
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  IgnoreInterrupts ignore;
  // The processor is found through PATH when COMSPEC names no path.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return OutcomeOfError(GetLastError());
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  if (!GetExitCodeProcess(process.hProcess, &status)) status = 0;
  CloseHandle(process.hProcess);
  return CommandResult(CommandOutcome::kRan, status);
}

}  // namespace common

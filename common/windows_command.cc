#include "common/windows_command.h"

#include <windows.h>

#include <vector>

#include "common/windows_file_system.h"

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

}  // namespace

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

CommandOutcome WindowsCommandProcessor::Run(std::string_view command) {
  const std::wstring processor = Processor();
  std::wstring line = CommandLineFor(processor, command);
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
  CloseHandle(process.hProcess);
  return CommandOutcome::kRan;
}

}  // namespace common

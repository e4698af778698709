#pragma once
// fixer's error codes and the one way a failure is raised.
//
// A failing operation calls Raise(code); it never returns. The exception that
// carries the code also carries the place in the source it was raised from,
// so that the fatal report can show a location that stays the same from
// build to build of the same source and differs between places.

#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

namespace fixer {

enum class ErrorCode : std::uint16_t {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kDeviceFault = 25,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kUnprintable = 255,
  // The user broke off the keyboard entry (Ctrl+C); outside the numbered range.
  kBreak = 0x8000,
};

// A place in the source: the file and line std::source_location gives,
// built on the compiler's builtins so that every compiler of the project
// has it. Two words, so that it passes in registers: a hot call that takes
// one costs no stores and loads.
class SourcePlace {
 public:
  static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                       std::uint32_t line = __builtin_LINE()) {
    return SourcePlace(file, line);
  }
  constexpr SourcePlace(const char* file, std::uint32_t line) : file_(file), line_(line) {}
  constexpr std::uint32_t line() const { return line_; }
  // The file's name without its folders: everything up to the last '/' or
  // '\' left out, so that neither the build folder nor the platform's path
  // separator changes the place.
  std::string_view base_name() const;

 private:
  const char* file_;
  std::uint32_t line_;
};

class FatalError : public std::exception {
 public:
  FatalError(ErrorCode code, SourcePlace place, std::optional<float> value = std::nullopt)
      : code_(code), place_(place), value_(value) {}
  ErrorCode code() const { return code_; }
  const SourcePlace& place() const { return place_; }
  // The value at fault, where the raiser had one: a price that does not fit.
  const std::optional<float>& value() const { return value_; }
  const char* what() const noexcept override { return "fatal error"; }

 private:
  ErrorCode code_;
  SourcePlace place_;
  std::optional<float> value_;
};

// Raises `code` from `where` (by default the caller's own line). An operation
// that fails on behalf of its caller passes its own `where` parameter on, so
// the place is the line that called the operation.
[[noreturn]] void Raise(ErrorCode code, SourcePlace where = SourcePlace::current());
// The same, with the value at fault.
[[noreturn]] void RaiseWithValue(ErrorCode code, float value,
                                 SourcePlace where = SourcePlace::current());

}  // namespace fixer

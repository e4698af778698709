#pragma once
// Error codes of the quote converter and the one way a failure is raised.
//
// A failing operation calls Raise(code); it never returns. The exception that
// carries the code also carries the place in the source it was raised from,
// so that the fatal report can show a location that stays the same from
// build to build of the same source and differs between places.

#include <cstdint>
#include <exception>
#include <source_location>

namespace common {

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

// The place a failure was raised from: the source file's base name and line.
struct RaisePlace {
  const char* file = "";
  std::uint32_t line = 0;
  const char* function = "";
};

class FatalError : public std::exception {
 public:
  FatalError(ErrorCode code, RaisePlace place) : code_(code), place_(place) {}
  ErrorCode code() const { return code_; }
  const RaisePlace& place() const { return place_; }
  const char* what() const noexcept override { return "fatal error"; }

 private:
  ErrorCode code_;
  RaisePlace place_;
};

// Raises `code` from `where` (by default the caller's own line). An operation
// that fails on behalf of its caller passes its own `where` parameter on, so
// the place is the line that called the operation.
[[noreturn]] void Raise(
    ErrorCode code, std::source_location where = std::source_location::current());

}  // namespace common

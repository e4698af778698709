#pragma once
// The fatal error report that ends a run of fixer on any
// failure, and the break-off after Ctrl+C at the menu entry.
//
// main() catches the one FatalError and returns FatalReport(context, error)
// as its exit status. Before the menu exists (the very first set-up fails),
// it writes EarlyFailureReport() to standard output instead and returns
// kFatalExitStatus.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "fixer/context.h"
#include "fixer/error.h"

namespace fixer {

// Every end through the report, the break-off included, exits with 1, so
// that a script driving the program sees the failure.
inline constexpr int kFatalExitStatus = 1;

// The message of a code; "Unprintable error" for a code without one (the
// break-off included: it shows "*Break*" instead of a message line).
std::string_view ErrorMessage(ErrorCode code);

// The location shown for a place: segment and offset, stable from build to
// build of the same source and different for different places. It is the
// 32-bit FNV-1a hash of "<file base name>:<line>" (the line in decimal):
// the high 16 bits are the segment, the low 16 bits the offset.
struct Address {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool operator==(const Address&) const = default;
};
Address AddressOf(const SourcePlace& place);

// The report line without its line breaks: message, " in ", "module ",
// "FIXER   ", " at address ", SSSS:OOOO (capital hex, leading zeros).
std::string FormatFatalReport(ErrorCode code, Address address);

// The report of a failure before the program is set up: a line break,
// "Out of memory", a line break (CR LF each). No location, no key request.
std::string EarlyFailureReport();

// Ends the run after `error`: writes the report, closes every file (buffers
// written out first; each write-out that fails adds a report line of its
// own), and on the console (neither standard input nor standard output
// redirected) asks for a key after `pause`. With standard output redirected
// the report's bytes go to standard output; otherwise they are written on
// the screen model from its writing position, each character in the colours
// of the cell it replaces. Returns the exit status of the program.
int FatalReport(Context& context, const FatalError& error);
int FatalReport(Context& context, const FatalError& error, std::chrono::milliseconds pause);

}  // namespace fixer

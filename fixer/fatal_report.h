#pragma once
// The fatal error report that ends a run of the quote converter on any
// failure, and the break-off after Ctrl+C at the menu entry.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"
#include "fixer/context.h"

namespace fixer {

// The message of a code; "Unprintable error" for a code without one.
std::string_view ErrorMessage(common::ErrorCode code);

// The location shown for a place: segment and offset, stable from build to
// build of the same source and different for different places.
struct Address {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};
Address AddressOf(const common::RaisePlace& place);

// The report line without its line breaks: message, " in ", "module ",
// "FIXER   ", " at address ", SSSS:OOOO.
std::string FormatFatalReport(common::ErrorCode code, Address address);

// Ends the run after `error`: writes the report, closes every file (buffers
// written out first), and on the console asks for a key. Returns the exit
// status of the program.
int FatalReport(Context& context, const common::FatalError& error);

}  // namespace fixer

#pragma once
// The writing end of a named pipe that a program under test reads, so that
// the test hands it its input piece by piece and it keeps running between.

#include <chrono>
#include <string>

namespace testing_support {

// Opens the writing end of the named pipe `path`, for blocking writes, once
// a program has opened its reading end; -1 when none does within `timeout`
// or the pipe cannot be opened.
int OpenPipeWriter(const std::string& path,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace testing_support

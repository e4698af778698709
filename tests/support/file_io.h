#pragma once
// Reads and writes of text through the common::File interface, for tests of
// the files themselves.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/file_system.h"

namespace testing_support {

// The rest of `file`, read `chunk` bytes at a time (a small chunk takes a
// file in several reads); a failed read is a test failure.
std::string ReadAll(common::File& file, std::size_t chunk);

// Writes `text` to `file` and gives the fault the write reports.
common::FileFault WriteText(common::File& file, std::string_view text);

}  // namespace testing_support

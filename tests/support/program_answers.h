#pragma once
// Checks of a program's answers to --help and --version, run as
// `RunDetached(binary, {"--help"}, dir)`, shared by the tests of both
// programs.

#include <filesystem>
#include <string_view>

#include "tests/support/detached_run.h"

namespace testing_support {

// Runs `binary --help` and `binary --version` in `folder` and checks both
// answers: exit status 0, the text on standard output and nothing on
// standard error, the folder left empty. Help begins with "Usage: NAME" and
// ends with "see NAME(1)."; the version is "NAME (quote-file-tools)
// VERSION" (kVersionForm) and the commit (40 hex digits, or "unknown").
void ExpectHelpAndVersion(const std::string& binary, std::string_view name,
                          const std::filesystem::path& folder);

}  // namespace testing_support

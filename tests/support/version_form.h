#pragma once
// The form of the version the programs name in their --version, as a
// regular expression: the release (1.1.0), or a build some commits after
// it, as `git describe` writes it (1.1.0-12-gabcdef1).

namespace testing_support {

inline constexpr const char kVersionForm[] = "[0-9]+\\.[0-9]+\\.[0-9]+(-[0-9]+-g[0-9a-f]+)?";

}  // namespace testing_support

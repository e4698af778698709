#pragma once
// Where the tests find the programs and the source tree.

namespace testing_support {

inline constexpr const char* kFixerBinary = FIXER_BINARY;
inline constexpr const char* kQuarlenBinary = QUARLEN_BINARY;
inline constexpr const char* kSourceRoot = SOURCE_ROOT;

}  // namespace testing_support

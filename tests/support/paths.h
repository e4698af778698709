#pragma once
// Where the tests find the programs and the source tree.

namespace testing_support {

inline constexpr const char* kFixerBinary = FIXER_BINARY;
inline constexpr const char* kQuarlenBinary = QUARLEN_BINARY;
inline constexpr const char* kSourceRoot = SOURCE_ROOT;

// Whether the programs run under an emulator (the tests of a cross build):
// limits set on a program's process then fall on the emulator too.
inline constexpr bool kProgramsEmulated = PROGRAMS_EMULATED;

}  // namespace testing_support

#pragma once

#include <string_view>
// Where the tests find the programs and the source tree.

namespace testing_support {

inline constexpr const char* kFixerBinary = FIXER_BINARY;
inline constexpr const char* kQuarlenBinary = QUARLEN_BINARY;
inline constexpr const char* kSourceRoot = SOURCE_ROOT;
// The programs under test are Windows programs (run under Wine): their
// command processor is cmd.exe and their batch files have CR LF line ends.
inline constexpr bool kWindowsUnderTest = std::string_view(LAYER_UNDER_TEST) == "windows";
// This build's own programs, native, for comparing with those under test.
inline constexpr const char* kNativeFixerBinary = FIXER_NATIVE_BINARY;
inline constexpr const char* kNativeQuarlenBinary = QUARLEN_NATIVE_BINARY;

// Whether the programs run under an emulator (the tests of a cross build):
// limits set on a program's process then fall on the emulator too.
inline constexpr bool kProgramsEmulated = PROGRAMS_EMULATED;

}  // namespace testing_support

#pragma once
// The number of files the process may have open at once.

#include <cstddef>

namespace common {

// Raises the process's limit of open files towards `wanted` (never beyond
// what the system allows it, never lowering it) and returns the limit in
// force afterwards. A system without a limit it can tell gives `wanted`.
std::size_t RaiseOpenFileLimit(std::size_t wanted);

}  // namespace common

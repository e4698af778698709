// Windows sets no limit of open files that a process could raise: handles
// run out only with the system's memory, so the limit asked for is the
// one in force.

#include "common/open_file_limit.h"

namespace common {

std::size_t RaiseOpenFileLimit(std::size_t wanted) { return wanted; }

}  // namespace common

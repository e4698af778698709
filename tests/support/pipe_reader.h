#pragma once
// The reading end of a named pipe that a program under test writes, read
// slowly, so that the program's write is held up part of the way.

#include <chrono>
#include <cstddef>
#include <string>

namespace testing_support {

// Reads `count` bytes from `fd` (opened with O_NONBLOCK), waiting for them
// up to `timeout`; fewer when they do not come in time.
std::string ReadSome(int fd, std::size_t count,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Reads `fd`, made blocking, to its end: the writer has gone. A failed read
// is a test failure.
std::string ReadToEnd(int fd);

}  // namespace testing_support

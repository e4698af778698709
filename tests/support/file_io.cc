/*
 * Drains a file until a read gives 0 bytes or fails, and writes text as raw bytes. The chunk must
 * be above zero, since an empty buffer can take nothing in.
 */
#include "tests/support/file_io.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace testing_support {

std::string ReadAll(common::File& file, std::size_t chunk) {
  std::string out;
  std::vector<std::byte> buffer(chunk);
  for (;;) {
    auto got = file.Read(buffer);
    EXPECT_TRUE(got.ok());
    if (!got.ok() || got.value == 0) return out;
    out.append(reinterpret_cast<const char*>(buffer.data()), got.value);
  }
}

common::FileFault WriteText(common::File& file, std::string_view text) {
  return file.Write(std::as_bytes(std::span(text.data(), text.size())));
}

}  // namespace testing_support

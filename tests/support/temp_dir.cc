/*
 * Gives a test its own directory and whole-file access to what is in it. The constructor creates
 * the directory under a random name and the destructor removes it again; the members turn names
 * into paths under it and leave the reading and writing to the two free functions, which take any
 * path.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace testing_support {

// The system's temporary folder ($TMPDIR, else /tmp; %TEMP% on Windows)
// holds test_ and six random letters; a name already taken is tried again.
TempDir::TempDir() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> letter(0, 25);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "test_";
    for (int i = 0; i < 6; ++i) name += static_cast<char>('a' + letter(random));
    path_ = base / name;
    // True only when this call made the directory: a name already taken gives false, so another's
    // directory is not adopted.
    if (std::filesystem::create_directory(path_, error)) {
      made_ = true;
      return;
    }
  }
  ADD_FAILURE() << "cannot make a temporary directory in " << base;
  path_ = base / "test_XXXXXX";  // names no directory: what is written there fails
}

TempDir::~TempDir() {
  // path_ then holds the fallback name, which is not this object's to delete.
  if (!made_) return;
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view name) const {
  return (path_ / std::string(name)).string();
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  WriteFile(*this / name, bytes);
}

std::optional<std::string> TempDir::Read(std::string_view name) const {
  return ReadFile(*this / name);
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file sets failbit on `bytes`, but str() still gives "", not nullopt.
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace testing_support

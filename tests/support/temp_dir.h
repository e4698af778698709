#pragma once
// Files on disk for tests: a private temporary directory, and whole-file
// reads and writes.
//
//   testing_support::TempDir dir;
//   dir.Write("data.out", "\"ABC\",1,2,3,4,5,6,7\r\n");
//   ... run a program in dir.path() ...
//   EXPECT_EQ("1,6,3,4,5,2,7\r\n", dir.Read("ABC.ASC"));
//   EXPECT_FALSE(dir.Read("DEF.ASC").has_value());

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A fresh directory in the system's temporary folder, removed with all it holds.
// When it cannot be made, that is a test failure, and path() names no
// directory (the pattern it was to be made from), so that writes there fail
// too.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the directory, as a string.
  std::string operator/(std::string_view name) const;

  // The file `name` inside the directory, written whole / read whole.
  void Write(std::string_view name, std::string_view bytes) const;
  std::optional<std::string> Read(std::string_view name) const;
  // The names of what the directory holds, in byte order.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path path_;
  bool made_ = false;
};

// Writes `bytes` as the whole file `path`; a failure to write is a test
// failure.
void WriteFile(const std::string& path, std::string_view bytes);
// The file's bytes; nullopt when it cannot be read (missing).
std::optional<std::string> ReadFile(const std::string& path);

}  // namespace testing_support

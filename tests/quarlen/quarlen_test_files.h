#pragma once
// Files on disk for the tests of quarlen: a private temporary directory,
// and whole-file reads and writes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarlen_testing {

// A fresh directory under $TMPDIR (or /tmp), removed with all it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the directory, as a string.
  std::string operator/(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::string& path, std::string_view bytes);
// The file's bytes; nullopt when it cannot be read (missing).
std::optional<std::string> ReadFile(const std::string& path);

}  // namespace quarlen_testing

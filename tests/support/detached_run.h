#pragma once
// A program run to its end away from any terminal, for tests of what it
// does with redirected standard input and output.
//
//   testing_support::TempDir dir;
//   dir.Write("in.csv", "a,b\r\n");
//   const auto run = testing_support::RunDetached(
//       testing_support::kQuarlenBinary, {"in.csv", "out.txt"}, dir.path());
//   EXPECT_EQ(0, run.status);
//   EXPECT_EQ("", run.err);

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct DetachedRun {
  int status = -1;   // the exit status; -1 when it did not exit (a signal)
  int signal = 0;    // the signal that ended it; 0 when it exited
  std::string out;   // standard output
  std::string err;   // standard error
  long peak_kb = 0;  // the largest resident size it reached, in KiB
};

// Runs `binary` with `args` in `folder` (its current directory), in a
// session of its own, so that it has no controlling terminal; standard input
// holds `input`, or is /dev/null without it. Standard output and error are
// gathered in files outside `folder`, which holds only what the program
// leaves there. A failure to start or to wait for it is a test failure.
DetachedRun RunDetached(const std::string& binary, const std::vector<std::string>& args,
                        const std::filesystem::path& folder,
                        std::optional<std::string_view> input = std::nullopt);

class TempDir;

// How a detached run is started besides its binary, arguments and folder.
struct DetachedOptions {
  // Standard input's bytes; /dev/null without them.
  std::optional<std::string_view> input;
  // Standard output and error go to this descriptor (the caller's, e.g. a
  // pipe's end) instead of the files gathered.
  int output_fd = -1;
  // The file size limit (RLIMIT_FSIZE) in bytes.
  std::optional<unsigned long> file_size_limit;
};

// The same run, started and left running, for tests that act while it
// runs (a second run beside it, a kill). Its destructor kills it (SIGKILL)
// when it was not waited for.
class DetachedProcess {
 public:
  DetachedProcess(const std::string& binary, const std::vector<std::string>& args,
                  const std::filesystem::path& folder,
                  std::optional<std::string_view> input = std::nullopt);
  DetachedProcess(const std::string& binary, const std::vector<std::string>& args,
                  const std::filesystem::path& folder, const DetachedOptions& options);
  ~DetachedProcess();
  DetachedProcess(const DetachedProcess&) = delete;
  DetachedProcess& operator=(const DetachedProcess&) = delete;

  // -1 when it could not be started (a test failure).
  pid_t pid() const { return pid_; }
  // Waits for its end (once).
  DetachedRun Wait();

 private:
  std::string binary_;
  std::unique_ptr<TempDir> streams_;
  pid_t pid_ = -1;
};

}  // namespace testing_support

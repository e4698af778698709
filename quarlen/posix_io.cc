#include "quarlen/posix_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "common/posix_calls.h"
#include "common/posix_file_system.h"
#include "common/posix_host.h"
#include "quarlen/input_source.h"
#include "quarlen/tty_reports.h"

namespace quarlen {

namespace {

using common::FileFault;
using common::FileResult;

FileFault LastFault() { return common::FaultFromErrno(errno); }

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

RunOutcome Failed(RunFailure failure, FileFault fault) {
  RunOutcome outcome;
  outcome.failure = failure;
  outcome.fault = fault;
  return outcome;
}

bool IsStandardStream(const std::string& name) { return name == kStandardStream; }

// A descriptor of its own for a standard stream, so that closing it leaves
// the stream itself alone.
int DuplicateOf(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

// One file under two names or descriptors. A terminal is the exception: what
// is written to it never comes back as its input (`quarlen - -` on a
// terminal converts the lines typed).
bool SameFile(const struct stat& a, const struct stat& b, bool terminal) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && !terminal;
}

bool StatOf(const std::string& name, int standard_fd, struct stat& st) {
  return IsStandardStream(name) ? ::fstat(standard_fd, &st) == 0 : ::stat(name.c_str(), &st) == 0;
}

// Looked at before either file is opened: opening a named pipe for reading
// waits for a writer, which could be nothing but this run itself. Character
// devices are left to the look at the open files, which can tell a
// terminal. Where identity cannot be proved (a file seen through two
// mounts of an overlay reports two devices), two names that resolve to one
// path are one file all the same.
bool NamesDenoteOneFile(const FileNames& names) {
  struct stat in, out;
  if (StatOf(names.input, STDIN_FILENO, in) && StatOf(names.output, STDOUT_FILENO, out) &&
      !S_ISCHR(in.st_mode) && SameFile(in, out, false)) {
    return true;
  }
  if (IsStandardStream(names.input) || IsStandardStream(names.output)) return false;
  char in_path[PATH_MAX];
  char out_path[PATH_MAX];
  return ::realpath(names.input.c_str(), in_path) != nullptr &&
         ::realpath(names.output.c_str(), out_path) != nullptr &&
         std::string_view(in_path) == std::string_view(out_path);
}

// An overlay shows a file of its upper layer under its own device, so the
// merged path and the upper path of one file differ in the device (and,
// with inode numbers made unique across layers, in the inode too), and
// their locks do not meet: their identity cannot be proved. Two ordinary
// files of which one lies on an overlay are taken for one when they share
// the inode number, or the size and the time of the last change to the
// nanosecond.
bool MaybeOneFileThroughAnOverlay(int a_fd, const struct stat& a, int b_fd, const struct stat& b) {
  if (!S_ISREG(a.st_mode) || !S_ISREG(b.st_mode) || a.st_dev == b.st_dev) return false;
  if (!common::OnOverlay(a_fd) && !common::OnOverlay(b_fd)) return false;
  const timespec a_changed = common::ModificationTime(a);
  const timespec b_changed = common::ModificationTime(b);
  return a.st_ino == b.st_ino || (a.st_size == b.st_size && a_changed.tv_sec == b_changed.tv_sec &&
                                  a_changed.tv_nsec == b_changed.tv_nsec);
}

}  // namespace

OpenedFiles OpenConversionFiles(const FileNames& names) {
  OpenedFiles files;
  if (NamesDenoteOneFile(names)) {
    files.outcome = Failed(RunFailure::kSameFile, FileFault::kNone);
    return files;
  }
  const int in = IsStandardStream(names.input) ? DuplicateOf(STDIN_FILENO)
                                               : ::open(names.input.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    files.outcome = Failed(RunFailure::kOpenInput, LastFault());
    return files;
  }
  struct stat in_stat;
  const bool have_in_stat = ::fstat(in, &in_stat) == 0;
  const bool ordinary = have_in_stat && S_ISREG(in_stat.st_mode);
  const bool in_terminal = IsTerminal(in);
  std::optional<OrdinaryInput> ordinary_input;
  if (ordinary) {
    // A standard input may stand past its start: after the answers read
    // from it, or behind what the shell's own reads took.
    const off_t at = ::lseek(in, 0, SEEK_CUR);
    ordinary_input = OrdinaryInput{at > 0 ? static_cast<std::uint64_t>(at) : 0,
                                   static_cast<std::uint64_t>(in_stat.st_size)};
  }
  files.input = std::make_unique<FileReadSource>(common::FileOfDescriptor(in), ordinary_input);
  if (ordinary && common::LockOpenFile(in, false) != FileFault::kNone) {
    files.outcome = Failed(RunFailure::kInputLocked, FileFault::kLocked);
    return files;
  }

  if (!ReadFirstBlock(files, RunThreads(ordinary, common::UsableProcessors()))) {
    return files;
  }

  // Opened without emptying it: only once it is known not to be the input
  // (another spelling, a link, a path through other directories or mounts:
  // the open files are compared) and not in use is it emptied.
  const bool to_standard_output = IsStandardStream(names.output);
  const int out = to_standard_output
                      ? DuplicateOf(STDOUT_FILENO)
                      : ::open(names.output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (out < 0) {
    files.outcome = Failed(RunFailure::kCreateOutput, LastFault());
    return files;
  }
  files.output = common::FileOfDescriptor(out);
  struct stat out_stat;
  if (have_in_stat && ::fstat(out, &out_stat) == 0 &&
      (SameFile(in_stat, out_stat, in_terminal) ||
       MaybeOneFileThroughAnOverlay(in, in_stat, out, out_stat))) {
    files.output.reset();
    files.outcome = Failed(RunFailure::kSameFile, FileFault::kNone);
    return files;
  }
  if (::fstat(out, &out_stat) == 0 && S_ISREG(out_stat.st_mode)) {
    if (common::LockOpenFile(out, true) != FileFault::kNone) {
      files.output.reset();
      files.outcome = Failed(RunFailure::kOutputLocked, FileFault::kLocked);
      return files;
    }
    if (to_standard_output) {
      // The shell opened it: written on from where it stands, never
      // emptied. After `>>` (O_APPEND) it stands at 0 and every write goes
      // to the end: the run's output begins at the end, as the first write
      // finds it.
      const int flags = ::fcntl(out, F_GETFL);
      const off_t at = ::lseek(out, 0, SEEK_CUR);
      files.output_start =
          flags >= 0 && (flags & O_APPEND) != 0
              ? std::nullopt
              : std::optional<std::uint64_t>(at > 0 ? static_cast<std::uint64_t>(at) : 0);
    } else if (const FileFault fault =
                   // An empty file is left alone: on ext4 a cut to length 0
                   // marks the file for writing out at its close, which held
                   // the end of a 1 GB run up by about 0.1 s.
               out_stat.st_size == 0 ? FileFault::kNone : files.output->Truncate(0);
               fault != FileFault::kNone) {
      files.output.reset();
      files.outcome = Failed(RunFailure::kCreateOutput, fault);
      return files;
    }
  }
  return files;
}

std::size_t FdLineSource::ReadSome(char* buffer, std::size_t most) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, most);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

bool FdLineSource::Terminal() const { return IsTerminal(fd_); }

std::unique_ptr<LineSource> OpenStandardInputLines() {
  return std::make_unique<FdLineSource>(STDIN_FILENO);
}

std::unique_ptr<ReportBoard> OpenReportBoard(common::HostConsole& console,
                                             bool output_on_terminal) {
  common::Tty* tty = console.parts().tty.get();
  if (tty == nullptr) return std::make_unique<NoReportBoard>();
  return std::make_unique<TtyReportBoard>(
      [tty](std::string_view bytes) { return tty->InForeground() && tty->Write(bytes); },
      !output_on_terminal);
}

void KeepRunningOnFailedWrites() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quarlen

#include "host/posix_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "host/posix_calls.h"
#include "host/posix_file_system.h"
#include "quarlen/conversion_files.h"

namespace quarlen {

namespace {

using common::FileFault;

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

bool IsStandardStream(const std::string& name) { return name == kStandardStream; }

// A descriptor of its own for a standard stream, so that closing it leaves
// the stream itself alone.
int DuplicateOf(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

FileIdentity IdentityOf(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), 0,
                      static_cast<std::uint64_t>(st.st_ino)};
}

int DescriptorOf(const HostOpen& file) { return static_cast<int>(file.native); }

HostOpen Opened(int fd) {
  HostOpen opened;
  if (fd < 0) {
    opened.fault = common::FaultFromErrno(errno);
    return opened;
  }
  opened.file = common::FileOfDescriptor(fd);
  opened.native = fd;
  struct stat st;
  if (::fstat(fd, &st) != 0) return opened;
  opened.facts.ordinary = S_ISREG(st.st_mode);
  if (!IsTerminal(fd)) opened.facts.identity = IdentityOf(st);
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  opened.facts.position = at > 0 ? static_cast<std::uint64_t>(at) : 0;
  opened.facts.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  const int flags = ::fcntl(fd, F_GETFL);
  opened.facts.only_appends = flags >= 0 && (flags & O_APPEND) != 0;
  return opened;
}

class PosixConversionHost : public ConversionHost {
 public:
  // Character devices are left to the look at the open files, which can
  // tell a terminal.
  std::optional<FileIdentity> IdentityOfName(const std::string& name, bool output) override {
    struct stat st;
    const bool found = IsStandardStream(name)
                           ? ::fstat(output ? STDOUT_FILENO : STDIN_FILENO, &st) == 0
                           : ::stat(name.c_str(), &st) == 0;
    if (!found || S_ISCHR(st.st_mode)) return std::nullopt;
    return IdentityOf(st);
  }

  std::optional<std::string> ResolvedPath(const std::string& name) override {
    char path[PATH_MAX];
    if (::realpath(name.c_str(), path) == nullptr) return std::nullopt;
    return std::string(path);
  }

  HostOpen OpenInput(const std::string& name) override {
    return Opened(IsStandardStream(name) ? DuplicateOf(STDIN_FILENO)
                                         : ::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  }

  HostOpen OpenOutput(const std::string& name) override {
    return Opened(IsStandardStream(name)
                      ? DuplicateOf(STDOUT_FILENO)
                      : ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  }

  FileFault Lock(const HostOpen& file, bool exclusive) override {
    return common::LockOpenFile(DescriptorOf(file), exclusive);
  }

  // An overlay shows a file of its upper layer under its own device, so the
  // merged path and the upper path of one file differ in the device (and,
  // with inode numbers made unique across layers, in the inode too), and
  // their locks do not meet: their identity cannot be proved. Two ordinary
  // files of which one lies on an overlay are taken for one when they share
  // the inode number, or the size and the time of the last change to the
  // nanosecond.
  bool MaybeOneFile(const HostOpen& a_file, const HostOpen& b_file) override {
    const int a_fd = DescriptorOf(a_file);
    const int b_fd = DescriptorOf(b_file);
    struct stat a, b;
    if (::fstat(a_fd, &a) != 0 || ::fstat(b_fd, &b) != 0) return false;
    if (!S_ISREG(a.st_mode) || !S_ISREG(b.st_mode) || a.st_dev == b.st_dev) return false;
    if (!common::OnOverlay(a_fd) && !common::OnOverlay(b_fd)) return false;
    const timespec a_changed = common::ModificationTime(a);
    const timespec b_changed = common::ModificationTime(b);
    return a.st_ino == b.st_ino ||
           (a.st_size == b.st_size && a_changed.tv_sec == b_changed.tv_sec &&
            a_changed.tv_nsec == b_changed.tv_nsec);
  }

  unsigned Processors() override { return common::UsableProcessors(); }
};

}  // namespace

std::unique_ptr<ConversionHost> OpenHostConversionFiles() {
  return std::make_unique<PosixConversionHost>();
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

void KeepRunningOnFailedWrites() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quarlen

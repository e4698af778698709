#include "host/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "common/ascii_case.h"
#include "common/file_rules.h"
#include "common/host_name.h"
#include "host/posix_calls.h"
#include "host/posix_session.h"
#include "host/posix_signals.h"

namespace common {

namespace {

struct ErrnoFault {
  int error_number;
  FileFault fault;
};

// The one table from errno to the failure conditions of the disk. EAGAIN
// and EWOULDBLOCK may be one value; the first row wins.
constexpr ErrnoFault kErrnoFaults[] = {
    {ENOENT, FileFault::kNotFound},      {ENOTDIR, FileFault::kPathNotFound},
    {EACCES, FileFault::kAccessDenied},  {EPERM, FileFault::kAccessDenied},
    {EISDIR, FileFault::kIsDirectory},   {EROFS, FileFault::kWriteProtected},
    {ENOSPC, FileFault::kNoSpace},       {EDQUOT, FileFault::kNoSpace},
    {EFBIG, FileFault::kTooLarge},       {EMFILE, FileFault::kTooManyOpen},
    {ENFILE, FileFault::kTooManyOpen},   {ENOMEM, FileFault::kNoMemory},
    {ENAMETOOLONG, FileFault::kBadName}, {EINVAL, FileFault::kBadName},
    {EILSEQ, FileFault::kBadName},       {ENXIO, FileFault::kNoDevice},
    {ENODEV, FileFault::kNoDevice},      {EPIPE, FileFault::kBrokenPipe},
    {EIO, FileFault::kIoError},          {EAGAIN, FileFault::kLocked},
    {EWOULDBLOCK, FileFault::kLocked},   {ETXTBSY, FileFault::kLocked},
    {EBUSY, FileFault::kLocked},
};

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The directory part of `name` with its slash ("" for the current
// directory), and the directory to list.
std::string DirectoryPrefix(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

bool SameChange(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// ENOENT means the file when its directory is there, else the path.
FileFault FaultOfMissing(std::string_view name) {
  const std::string prefix = DirectoryPrefix(name);
  if (prefix.empty()) return FileFault::kNotFound;
  struct stat st;
  if (::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return FileFault::kNotFound;
  }
  return FileFault::kPathNotFound;
}

FileFault FaultOfCall(std::string_view name) {
  const int error_number = errno;
  if (error_number == ENOENT) return FaultOfMissing(name);
  return FaultFromErrno(error_number);
}

FileIdentity IdentityOfStat(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// A call on a descriptor, made again when a signal cut it short.
FileFault Retried(int (*call)(int, off_t), int fd, off_t value) {
  for (;;) {
    if (call(fd, value) == 0) return FileFault::kNone;
    if (errno != EINTR) return FaultFromErrno(errno);
  }
}

class PosixFile : public File {
 public:
  // What the open's own fstat told, kept so that it is not asked again:
  // `identity`, which does not change while the file is open; whether it
  // is an ordinary file; and `size`, which stands until the file is first
  // read, written, moved in or cut.
  explicit PosixFile(int fd, std::optional<FileIdentity> identity = std::nullopt,
                     bool ordinary = false, std::optional<std::uint64_t> size = std::nullopt)
      : fd_(fd), ordinary_(ordinary), identity_(identity), size_(size) {}
  ~PosixFile() override { Close(); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  FileResult<std::size_t> Read(std::span<std::byte> buffer) override {
    // A reader asks the size after reading to see another program cut the
    // file meanwhile: from the first read on it is asked of the file.
    size_.reset();
    for (;;) {
      const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got >= 0) return {static_cast<std::size_t>(got), FileFault::kNone};
      if (errno != EINTR) return {0, FaultFromErrno(errno)};
    }
  }

  FileFault Write(std::span<const std::byte> bytes) override {
    size_.reset();
    // A signal that ends the program waits until the bytes are written:
    // at its default action the kernel would stop a write part of the way
    // (a cut line), and a caught one cuts a write that waits (a pipe, a
    // device). A write to an ordinary file does not wait, and a caught
    // signal lets it end: while the session catches every ending signal it
    // is made without the hold. A write that fails keeps the signals held
    // until the file is cut back to its last whole line (Truncate) or
    // closed.
    if (!held_ && !(ordinary_ && EndingSignalsCaught()))
      held_ = std::make_unique<EndingSignalsHeld>();
    while (!bytes.empty()) {
      const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
      if (put > 0) {
        bytes = bytes.subspan(static_cast<std::size_t>(put));
      } else if (put == 0) {
        return Failed(FileFault::kNoSpace);  // no progress: the disk took what it could
      } else if (errno != EINTR) {
        return Failed(FaultFromErrno(errno));
      }
    }
    held_.reset();
    return FileFault::kNone;
  }

  FileResult<std::uint64_t> Size() override {
    if (size_) return {*size_, FileFault::kNone};
    struct stat st;
    if (::fstat(fd_, &st) != 0) return {0, FaultFromErrno(errno)};
    return {static_cast<std::uint64_t>(st.st_size), FileFault::kNone};
  }

  FileFault Seek(std::uint64_t offset) override {
    size_.reset();
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      return FaultFromErrno(errno);
    }
    return FileFault::kNone;
  }

  FileFault Truncate(std::uint64_t length) override {
    size_.reset();
    const FileFault fault = Retried(::ftruncate, fd_, static_cast<off_t>(length));
    held_.reset();
    return fault;
  }

  FileFault Close() override {
    held_.reset();
    if (fd_ < 0) return FileFault::kNone;
    const int fd = fd_;
    fd_ = -1;
    read_.Release();
    // Not retried on EINTR: Linux has released the descriptor either way,
    // and a retry could close one that another open has just been given.
    // The file's lock goes with the descriptor.
    if (::close(fd) != 0 && errno != EINTR) return FaultFromErrno(errno);
    return FileFault::kNone;
  }

  std::optional<FileIdentity> Identity() override {
    if (fd_ < 0) return std::nullopt;
    if (!identity_) {
      struct stat st;
      if (::fstat(fd_, &st) != 0) return std::nullopt;
      identity_ = IdentityOfStat(st);
    }
    return identity_;
  }

  // Counts the file among the run's files open for reading until it closes.
  void NoteRead(OpenReads::Entry read) { read_ = std::move(read); }

  int fd() const { return fd_; }

 private:
  // The signals are held from a failure on, if the write was made without.
  FileFault Failed(FileFault fault) {
    if (!held_) held_ = std::make_unique<EndingSignalsHeld>();
    return fault;
  }

  int fd_;
  bool ordinary_;
  std::optional<FileIdentity> identity_;  // asked once
  std::optional<std::uint64_t> size_;     // the open's, until read, written, moved in or cut
  OpenReads::Entry read_;
  // During a write, and after a failed one; apart from the file, since a
  // split keeps thousands of files open and most of them hold none.
  std::unique_ptr<EndingSignalsHeld> held_;
};

// The POSIX parts of a replacement: the copy is renamed over the file it
// replaces, and the old file stays open, locked, until the copy is closed.
class PosixReplacementParts : public ReplacementParts {
 public:
  PosixReplacementParts(int fd, FileIdentity identity, std::string work, std::string target,
                        int old_fd)
      : copy_(fd, identity, true),
        work_(std::move(work)),
        target_(std::move(target)),
        old_fd_(old_fd) {}
  ~PosixReplacementParts() override { ReleaseOld(); }

  File& Copy() override { return copy_; }
  FileFault Flush() override {
    return ::fsync(copy_.fd()) != 0 && errno != EINVAL ? FaultFromErrno(errno) : FileFault::kNone;
  }
  FileFault MoveOver() override {
    return ::rename(work_.c_str(), target_.c_str()) != 0 ? FaultFromErrno(errno) : FileFault::kNone;
  }
  void RemoveCopy() override { ::unlink(work_.c_str()); }
  FileResult<std::uint64_t> OldSize() override {
    struct stat st;
    if (old_fd_ < 0) return {};
    if (::fstat(old_fd_, &st) != 0) return {0, FaultFromErrno(errno)};
    return {static_cast<std::uint64_t>(st.st_size), FileFault::kNone};
  }
  void ReleaseOld() override {
    if (old_fd_ >= 0) ::close(old_fd_);
    old_fd_ = -1;
  }

 private:
  PosixFile copy_;
  std::string work_;
  std::string target_;
  int old_fd_;
};

OpenedKind KindOfStat(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return OpenedKind::kOrdinary;
  return S_ISDIR(st.st_mode) ? OpenedKind::kDirectory : OpenedKind::kOther;
}

int FlagsFor(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead: return O_RDONLY;
    case OpenMode::kCreate:
      // Emptied only after the checks on the opened file.
      return O_WRONLY | O_CREAT;
    case OpenMode::kReadWrite:
      // Every write goes to the end as it is then, whoever else appends.
      return O_RDWR | O_CREAT | O_APPEND;
  }
  return O_RDONLY;
}

// A regular file its owner may not write is read-only: it is neither
// written nor deleted, whoever asks, though root's rights, or for a
// deletion the directory's, would let it be.
bool IsReadOnlyStat(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && IsReadOnlyStat(st);
}

// Opens `path` with `flags`, without waiting: a pipe opened for reading
// would wait for a writer, one opened for writing for a reader (then
// ENXIO). -1 with errno set when it fails.
int OpenDescriptor(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::unique_ptr<File> FileOfDescriptor(int fd) { return std::make_unique<PosixFile>(fd); }

FileFault FaultFromErrno(int error_number) {
  for (const ErrnoFault& row : kErrnoFaults) {
    if (row.error_number == error_number) return row.fault;
  }
  return FileFault::kIoError;
}

FileFault LockOpenFile(int fd, bool exclusive) {
  for (;;) {
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return FileFault::kNone;
    if (errno == EWOULDBLOCK) return FileFault::kLocked;
    if (errno != EINTR) return FileFault::kNone;
  }
}

namespace {

// Of the folded form, without making it.
std::size_t FoldedHash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : name) {
    hash = (hash ^ AsciiLower(static_cast<std::uint8_t>(c))) * 1099511628211ull;
  }
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(static_cast<std::uint8_t>(a[i])) !=
        AsciiLower(static_cast<std::uint8_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string_view FoldedNames::NameAt(std::uint32_t start) const {
  return std::string_view(names_.data() + start);
}

void FoldedNames::Add(std::string_view name) {
  const auto same = [&](std::uint32_t start) { return SameFolded(NameAt(start), name); };
  const std::uint64_t hash = FoldedHash(name);
  const std::uint32_t kept = starts_.Find(hash, same);
  // A name put aside for a smaller one stays in the block: such names are
  // rare (one file in several spellings).
  if (kept != SlotTable::kNone && !(name < NameAt(kept))) return;
  const auto start = static_cast<std::uint32_t>(names_.size());
  names_.append(name);
  names_.push_back('\0');
  if (kept != SlotTable::kNone) {
    starts_.Replace(hash, start, same);
  } else {
    starts_.Add(hash, start, [&](std::uint32_t s) { return FoldedHash(NameAt(s)); });
  }
}

std::optional<std::string_view> FoldedNames::Find(std::string_view name) const {
  const std::uint32_t start =
      starts_.Find(FoldedHash(name), [&](std::uint32_t s) { return SameFolded(NameAt(s), name); });
  if (start == SlotTable::kNone) return std::nullopt;
  return NameAt(start);
}

std::optional<std::string_view> PosixFileSystem::ListedMatch(const std::string& directory,
                                                             const std::string& base) {
  const std::string path = directory.empty() ? "." : directory;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    listing_.valid = false;
    return std::nullopt;
  }
  if (!listing_.valid || listing_.directory != directory || listing_.device != st.st_dev ||
      listing_.inode != st.st_ino || !SameChange(listing_.changed, ModificationTime(st))) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
      listing_.valid = false;
      return std::nullopt;
    }
    // The change time is the one taken before listing, so a change made
    // while the list is read makes the next look list again.
    listing_ = Listing{true, directory, st.st_dev, st.st_ino, ModificationTime(st), {}};
    while (const dirent* entry = ::readdir(dir)) {
      NoteCreated(directory, entry->d_name);
    }
    ::closedir(dir);
    listing_.changed = ModificationTime(st);
  }
  return listing_.names.Find(base);
}

// Several entries can match on a case-sensitive disk: the first in byte
// order is taken, so the choice does not depend on the directory's order.
// An entry whose name is none the programs can give is no match for one.
// Folding the UTF-8 name folds its characters: the glyphs' bytes all lie
// above 127, far from A to Z.
void PosixFileSystem::NoteCreated(const std::string& directory, const std::string& base) {
  if (!listing_.valid || listing_.directory != directory) return;
  if (!NameOfUtf8(base)) return;
  listing_.names.Add(base);
}

// After a removal another spelling of the same folded name may remain, so
// the directory is listed again when next asked.
void PosixFileSystem::ForgetListing(const std::string& directory) {
  if (listing_.directory == directory) listing_.valid = false;
}

std::string PosixFileSystem::ResolveName(std::string_view name) {
  return NameOfUtf8(HostPath(name)).value_or(std::string(name));
}

std::string PosixFileSystem::HostPath(std::string_view name) {
  bool existed = false;
  return ResolveExisting(Utf8HostName(name), existed);
}

// `name` is the host's (UTF-8). Tells in `existed` whether the name resolved
// stands for a file now there.
// While the listing of the name's directory is trusted, it answers without
// a look at the name itself: a name it does not hold is new, and one it
// holds in this spelling is there. Only a name it holds in another
// spelling is looked at, as an exact spelling that is there wins.
std::string PosixFileSystem::ResolveExisting(std::string_view name, bool& existed) {
  const std::string spelled(name);
  existed = false;
  if (spelled.empty()) return spelled;
  const std::string prefix = DirectoryPrefix(name);
  const std::string base(name.substr(prefix.size()));
  const bool listed = listing_.valid && listing_.directory == prefix && !base.empty();
  if (!listed && Exists(spelled)) {
    existed = true;
    return spelled;
  }
  if (base.empty()) return spelled;
  const std::optional<std::string_view> match = ListedMatch(prefix, base);
  if (!match) {
    // Unless looked at above, the name is new when the listing is still
    // trusted (the directory unreadable leaves it untrusted).
    if (listed && !listing_.valid) existed = Exists(spelled);
    return spelled;
  }
  existed = true;
  if (*match == base || (listed && Exists(spelled))) return spelled;
  return prefix + std::string(*match);
}

FileResult<std::unique_ptr<File>> PosixFileSystem::OpenName(std::string_view name, OpenMode mode,
                                                            const KnownFile* known) {
  bool existed = false;
  const std::string path = ResolveExisting(Utf8HostName(name), existed);
  // A file there is looked at before the open, which would already empty a
  // file to create; the same look tells a file the caller knows.
  struct stat named;
  if (existed && (RefusesReadOnly(mode) || known != nullptr) && ::stat(path.c_str(), &named) == 0) {
    if (known != nullptr && (*known)(IdentityOfStat(named))) return {nullptr, FileFault::kNone};
    if (RefusesReadOnly(mode) && IsReadOnlyStat(named)) return {nullptr, FileFault::kAccessDenied};
  }
  const int fd = OpenDescriptor(path, FlagsFor(mode));
  if (fd < 0) return {nullptr, FaultOfCall(path)};
  if (mode != OpenMode::kRead && !existed) KeepListingAfterCreate(path);
  // The one look at the opened file: its kind, size and identity.
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const FileFault fault = FaultFromErrno(errno);
    ::close(fd);
    return {nullptr, fault};
  }
  return SettleOpened(fd, st, mode, known);
}

// A file the run had open is most often still there under the name it was
// opened by, spelled as given: opened so, without creating anything, it is
// kept when it is that file and not one to refuse as read-only (looked at
// after the open, which empties nothing). Anything else, a failed open
// included, is opened by its name as usual, which then tells why.
FileResult<std::unique_ptr<File>> PosixFileSystem::OpenKnownName(std::string_view name,
                                                                 OpenMode mode,
                                                                 const FileIdentity& identity) {
  const int fd = OpenDescriptor(Utf8HostName(name), FlagsFor(mode) & ~O_CREAT);
  if (fd >= 0) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && IdentityOfStat(st) == identity &&
        !(RefusesReadOnly(mode) && IsReadOnlyStat(st))) {
      return SettleOpened(fd, st, mode, nullptr);
    }
    ::close(fd);
  }
  return OpenName(name, mode, nullptr);
}

// The checks, lock and emptying of a file just opened as `fd`, whose look
// is `st`; `fd` is closed unless the file is handed over.
FileResult<std::unique_ptr<File>> PosixFileSystem::SettleOpened(int fd, const struct stat& st,
                                                                OpenMode mode,
                                                                const KnownFile* known) {
  const FileIdentity identity = IdentityOfStat(st);
  const OpenedKind kind = KindOfStat(st);
  const bool ordinary = kind == OpenedKind::kOrdinary;
  // An empty file is left as it is, its change time too.
  const bool emptied = EmptiesOnOpen(mode, kind) && st.st_size > 0;
  std::optional<std::uint64_t> size;
  if (ordinary) size = emptied ? 0 : static_cast<std::uint64_t>(st.st_size);
  auto file = std::make_unique<PosixFile>(fd, identity, ordinary, size);
  // A name found new by the listing may still be a file the caller knows
  // (another program made it since): left as it was.
  if (known != nullptr && (*known)(identity)) return {nullptr, FileFault::kNone};
  if (const FileFault fault = RefusalOfOpened(mode, kind, identity, reads());
      fault != FileFault::kNone) {
    return {nullptr, fault};
  }
  const bool writing = mode != OpenMode::kRead;
  if (IsLocked(kind)) {
    if (const FileFault fault = LockOpenFile(fd, writing); fault != FileFault::kNone) {
      return {nullptr, fault};
    }
  }
  // The reads and writes of an ordinary file never wait, with the flag or
  // without it; a device or a terminal let through is read and written
  // waiting, as every program does.
  if (!ordinary) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      return {nullptr, FaultFromErrno(errno)};
    }
  }
  if (emptied) {
    if (const FileFault fault = Retried(::ftruncate, fd, 0); fault != FileFault::kNone) {
      return {nullptr, fault};
    }
  }
  if (!writing) file->NoteRead(reads().Note(identity));
  return {std::move(file), FileFault::kNone};
}

namespace {

// The file that `path` names at the end of its links; `path` itself when
// it names nothing (the replacement then makes it).
std::string FinalTarget(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

// The new copy takes the old file's owner and group where the process may
// set them (the group alone, else neither), then its permissions.
void TakeOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  (void)::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

FileResult<std::unique_ptr<File>> PosixFileSystem::OpenReplacementName(std::string_view name) {
  const std::string path = HostPath(name);
  if (IsReadOnlyFile(path)) return {nullptr, FileFault::kAccessDenied};
  const std::string target = FinalTarget(path);
  // The old file, held open and locked as a file being written.
  struct stat old {};
  const int old_fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  auto refuse = [old_fd](FileFault fault) {
    if (old_fd >= 0) ::close(old_fd);
    return FileResult<std::unique_ptr<File>>{nullptr, fault};
  };
  if (old_fd < 0 && errno != ENOENT) return refuse(FaultOfCall(target));
  if (old_fd >= 0) {
    if (::fstat(old_fd, &old) != 0) return refuse(FaultFromErrno(errno));
    if (const FileFault fault = RefusalOfReplaced(KindOfStat(old), IdentityOfStat(old), reads());
        fault != FileFault::kNone) {
      return refuse(fault);
    }
    if (const FileFault fault = LockOpenFile(old_fd, true); fault != FileFault::kNone) {
      return refuse(fault);
    }
  }
  // A copy left by a run that was killed is taken over and emptied; a run
  // writing one now holds its lock.
  const std::string work = WorkNameOf(target);
  const int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return refuse(FaultOfCall(work));
  // Something else under the work name (a link of another file) is left
  // alone, and so is a copy another run is writing: neither is removed.
  struct stat st;
  FileFault fault = FileFault::kNone;
  if (::fstat(fd, &st) != 0) {
    fault = FaultFromErrno(errno);
  } else if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
    fault = FileFault::kLocked;
  } else {
    fault = LockOpenFile(fd, true);
  }
  if (fault == FileFault::kNone) fault = Retried(::ftruncate, fd, 0);
  if (fault != FileFault::kNone) {
    ::close(fd);
    return refuse(fault);
  }
  if (old_fd >= 0) TakeOwnerAndMode(fd, old);
  return {std::make_unique<ReplacementFile>(std::make_unique<PosixReplacementParts>(
              fd, IdentityOfStat(st), work, target, old_fd)),
          FileFault::kNone};
}

FileKind PosixFileSystem::KindOfName(std::string_view name) {
  struct stat st;
  if (::stat(HostPath(name).c_str(), &st) != 0) return FileKind::kAbsent;
  return S_ISREG(st.st_mode) ? FileKind::kOrdinary : FileKind::kOther;
}

std::optional<FileIdentity> PosixFileSystem::IdentityOfName(std::string_view name) {
  struct stat st;
  if (::stat(HostPath(name).c_str(), &st) != 0) return std::nullopt;
  return IdentityOfStat(st);
}

FileFault PosixFileSystem::RemoveName(std::string_view name) {
  const std::string path = HostPath(name);
  if (IsReadOnlyFile(path)) return FileFault::kAccessDenied;
  for (;;) {
    if (::unlink(path.c_str()) == 0) {
      ForgetListing(DirectoryPrefix(path));
      return FileFault::kNone;
    }
    if (errno != EINTR) return FaultOfCall(path);
  }
}

// A file this process has just created is added to the listing, which stays
// trusted with the directory's new change time; a change by another process
// in between would be missed, a window of a few system calls.
void PosixFileSystem::KeepListingAfterCreate(const std::string& path) {
  const std::string prefix = DirectoryPrefix(path);
  if (!listing_.valid || listing_.directory != prefix) return;
  struct stat st;
  if (::stat(prefix.empty() ? "." : prefix.c_str(), &st) != 0) {
    listing_.valid = false;
    return;
  }
  NoteCreated(prefix, path.substr(prefix.size()));
  listing_.changed = ModificationTime(st);
}

}  // namespace common

// The host file system, in a temporary directory of its own: its rig for
// the contract every file system keeps (tests/support/file_system_contract.h),
// and what only this host does.

#include "host/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "host/posix_session.h"
#include "tests/support/file_io.h"
#include "tests/support/file_system_contract.h"
#include "tests/support/temp_dir.h"

namespace {

using common::FileFault;
using common::OpenMode;
using common::PosixFileSystem;
using testing_support::FileSystemContractTest;
using testing_support::WriteText;

class PosixFileSystemTest : public testing::Test {
 protected:
  std::string Path(std::string_view name) const { return dir_ / name; }
  void Put(std::string_view name, std::string_view bytes) const { dir_.Write(name, bytes); }
  std::string Get(std::string_view name) const { return dir_.Read(name).value_or(""); }
  std::vector<std::string> Entries() const { return dir_.Names(); }

  testing_support::TempDir dir_;
  PosixFileSystem fs_;
};

// /dev/fd lists the process's own descriptors on Linux (a link to
// /proc/self/fd), macOS and the BSDs.
int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// A disk whose names keep their letter case: the exact spelling first;
// among case matches the first in byte order.
// The listing's names by folded form: found in any letter case, the first
// spelling in byte order kept whatever order they come in, through the
// table's growth; names that only resemble a kept one are not it.
TEST(FoldedNamesTest, FindsEachNameByItsFoldedFormAndKeepsTheFirstSpelling) {
  common::FoldedNames names;
  EXPECT_EQ(std::nullopt, names.Find("SP500.ASC"));
  for (int i = 0; i < 5000; ++i) names.Add("H" + std::to_string(10000 + i) + ".ASC");
  for (const char* spelling : {"sp500.asc", "SP500.ASC", "Sp500.asc"}) names.Add(spelling);
  for (const char* spelling : {"dji.asc", "Dji.Asc"}) names.Add(spelling);
  EXPECT_EQ("H10000.ASC", names.Find("h10000.asc"));
  EXPECT_EQ("H14999.ASC", names.Find("H14999.asc"));
  EXPECT_EQ("SP500.ASC", names.Find("sP500.aSC"));
  EXPECT_EQ("Dji.Asc", names.Find("DJI.ASC"));
  for (const char* absent : {"H15000.ASC", "H1000.ASC", "SP500.AS", "SP500.ASC2", ""}) {
    EXPECT_EQ(std::nullopt, names.Find(absent)) << absent;
  }
}

TEST_F(PosixFileSystemTest, ResolvesNamesIgnoringTheCaseOfLetters) {
  Put("ABC.ASC", "upper");
  Put("abc.asc", "lower");
  EXPECT_EQ(Path("abc.asc"), fs_.Resolve(Path("abc.asc")));
  EXPECT_EQ(Path("ABC.ASC"), fs_.Resolve(Path("ABC.ASC")));
  EXPECT_EQ(Path("ABC.ASC"), fs_.Resolve(Path("Abc.Asc")));

  // Only A to Z fold: code page 437 or UTF-8 bytes must match exactly.
  Put("\xc3\xa9.asc", "");
  EXPECT_EQ(Path("\xc3\x89.asc"), fs_.Resolve(Path("\xc3\x89.asc")));
}

// The directory is listed once for many new names; what this process
// creates or removes, and what others change, is still seen.
TEST_F(PosixFileSystemTest, ResolutionFollowsEveryChangeOfTheDirectory) {
  for (int i = 0; i < 50; ++i) {
    const std::string name = "S" + std::to_string(i) + ".ASC";
    ASSERT_EQ(Path(name), fs_.Resolve(Path(name)));
    ASSERT_TRUE(fs_.Open(Path(name), OpenMode::kCreate).ok());
  }
  EXPECT_EQ(Path("S7.ASC"), fs_.Resolve(Path("s7.asc")));
  EXPECT_EQ(Path("s77.asc"), fs_.Resolve(Path("s77.asc")));

  Put("other.ASC", "made by another program");
  EXPECT_EQ(Path("other.ASC"), fs_.Resolve(Path("OTHER.asc")));

  ASSERT_EQ(FileFault::kNone, fs_.Remove(Path("s7.asc")));
  EXPECT_EQ(Path("s7.asc"), fs_.Resolve(Path("s7.asc")));
  Put("s7.Asc", "");
  EXPECT_EQ(Path("s7.Asc"), fs_.Resolve(Path("S7.ASC")));
}

// Every descriptor is closed when its file goes: a file opened to append,
// and a replacement with the old file it holds.
TEST_F(PosixFileSystemTest, DroppedFilesCloseTheirDescriptors) {
  Put("abc.asc", "1,2\r\n");
  const int descriptors = OpenDescriptors();
  {
    auto rw = fs_.Open(Path("abc.asc"), OpenMode::kReadWrite);
    ASSERT_TRUE(rw.ok());
    EXPECT_EQ(FileFault::kNone, WriteText(*rw.value, "3,4\r\n"));
    auto replacement = fs_.OpenReplacement(Path("tr.asc"));
    ASSERT_TRUE(replacement.ok());
    auto committed = fs_.OpenReplacement(Path("def.asc"));
    ASSERT_TRUE(committed.ok());
    EXPECT_EQ(FileFault::kNone, committed.value->Commit());
    EXPECT_LT(descriptors, OpenDescriptors());
  }
  EXPECT_EQ(descriptors, OpenDescriptors());  // the destructors closed them
  EXPECT_EQ("1,2\r\n3,4\r\n", Get("abc.asc"));
}

TEST_F(PosixFileSystemTest, RefusalsBecomeTheirFaults) {
  std::filesystem::create_directory(Path("sub"));
  Put("plain", "x");
  // Before, the named pipe without a writer kept the open waiting for ever,
  // and a device was read as a file (/dev/zero without end).
  ASSERT_EQ(0, ::mkfifo(Path("pipe").c_str(), 0600));
  ASSERT_EQ(0, ::symlink("/dev/zero", Path("zero.out").c_str()));
  const std::string long_name(300, 'n');
  const struct {
    const char* name;
    std::string path;
    OpenMode mode;
    FileFault want;
  } kCases[] = {
      {"a directory to read", Path("SUB"), OpenMode::kRead, FileFault::kIsDirectory},
      {"a directory to create", Path("sub"), OpenMode::kCreate, FileFault::kIsDirectory},
      {"a directory to append", Path("sub"), OpenMode::kReadWrite, FileFault::kIsDirectory},
      {"a name too long", Path(long_name), OpenMode::kCreate, FileFault::kBadName},
      {"a named pipe to read", Path("PIPE"), OpenMode::kRead, FileFault::kNotAFile},
      {"a named pipe without a reader to create", Path("pipe"), OpenMode::kCreate,
       FileFault::kNoDevice},
      {"a device to read", "/dev/zero", OpenMode::kRead, FileFault::kNotAFile},
      {"a link to a device to read", Path("ZERO.OUT"), OpenMode::kRead, FileFault::kNotAFile},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto opened = fs_.Open(c.path, c.mode);
    EXPECT_EQ(c.want, opened.fault);
    EXPECT_EQ(nullptr, opened.value);
  }
  EXPECT_EQ(FileFault::kIsDirectory, fs_.Remove(Path("sub")));
  EXPECT_EQ((std::vector<std::string>{"pipe", "plain", "sub", "zero.out"}), Entries());
}

// A pipe, as a device, is shared by nature and never locked; one with a
// reader is written without waiting in its open.
TEST_F(PosixFileSystemTest, APipeIsNotLocked) {
  ASSERT_EQ(0, ::mkfifo(Path("pipe.asc").c_str(), 0600));
  const int reader = ::open(Path("pipe.asc").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  PosixFileSystem other;
  auto held = other.Open(Path("PIPE.ASC"), OpenMode::kCreate);
  ASSERT_TRUE(held.ok());
  for (const OpenMode mode : {OpenMode::kCreate, OpenMode::kReadWrite}) {
    auto out = fs_.Open(Path("pipe.asc"), mode);
    ASSERT_TRUE(out.ok()) << static_cast<int>(out.fault);
    EXPECT_EQ(FileFault::kNone, WriteText(*out.value, "930301,1\r\n"));
  }
  char got[64] = {};
  EXPECT_EQ(20, ::read(reader, got, sizeof got));
  ::close(reader);
}

// The status flags of this process's descriptor for the file `path` open
// in the access mode `access`; nullopt when there is none.
std::optional<int> FlagsOfDescriptorFor(const std::string& path, int access) {
  struct stat file;
  if (::stat(path.c_str(), &file) != 0) return std::nullopt;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    struct stat st;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fstat(fd, &st) != 0) continue;
    if (st.st_dev == file.st_dev && st.st_ino == file.st_ino && (flags & O_ACCMODE) == access) {
      return flags;
    }
  }
  return std::nullopt;
}

// A pipe or a device is opened without waiting, then written waiting, as
// every program writes it: a pipe whose reader is slow holds the writer,
// not fails it.
TEST_F(PosixFileSystemTest, APipeOrADeviceIsWrittenWaiting) {
  ASSERT_EQ(0, ::mkfifo(Path("pipe.asc").c_str(), 0600));
  const int reader = ::open(Path("pipe.asc").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct Case {
    std::string path;
    OpenMode mode;
    int access;
  };
  const Case kCases[] = {
      {Path("PIPE.ASC"), OpenMode::kCreate, O_WRONLY},
      {Path("pipe.asc"), OpenMode::kReadWrite, O_RDWR},
      {"/dev/null", OpenMode::kCreate, O_WRONLY},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path + " " + std::to_string(static_cast<int>(c.mode)));
    auto out = fs_.Open(c.path, c.mode);
    ASSERT_TRUE(out.ok()) << static_cast<int>(out.fault);
    const std::optional<int> flags = FlagsOfDescriptorFor(fs_.Resolve(c.path), c.access);
    ASSERT_TRUE(flags.has_value());
    EXPECT_EQ(0, *flags & O_NONBLOCK);
  }
  ::close(reader);
}

// The contract's links are symbolic ones; a hard link is the same file too.
TEST_F(PosixFileSystemTest, AHardLinkIsTheSameFile) {
  Put("SP500.ASC", "930301,1\r\n");
  ASSERT_EQ(0, ::link(Path("SP500.ASC").c_str(), Path("hard.asc").c_str()));
  const std::optional<common::FileIdentity> identity = fs_.IdentityOf(Path("SP500.ASC"));
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity, fs_.IdentityOf(Path("HARD.ASC")));
}

TEST_F(PosixFileSystemTest, AFullDeviceIsNoSpaceAlsoThroughALink) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  ASSERT_EQ(0, ::symlink("/dev/full", Path("full.asc").c_str()));
  for (const std::string& path : {std::string("/dev/full"), Path("FULL.ASC")}) {
    SCOPED_TRACE(path);
    auto out = fs_.Open(path, OpenMode::kCreate);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(FileFault::kNoSpace, WriteText(*out.value, "930301,1\r\n"));
  }
}

// The ending signals are held off a write, and after a failed one until
// the file is cut back to its whole lines, so that no signal comes between
// the failed write and the cut.
TEST_F(PosixFileSystemTest, EndingSignalsWaitForAWriteAndTheCutAfterItsFailure) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  const auto term_blocked = [] {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGTERM) == 1;
  };
  ASSERT_FALSE(term_blocked());
  auto good = fs_.Open(Path("abc.asc"), OpenMode::kCreate);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(FileFault::kNone, WriteText(*good.value, "930301,1\r\n"));
  EXPECT_FALSE(term_blocked()) << "released after a write that succeeded";
  auto full = fs_.Open("/dev/full", OpenMode::kCreate);
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(FileFault::kNoSpace, WriteText(*full.value, "930301,1\r\n"));
  EXPECT_TRUE(term_blocked()) << "held until the cut";
  full.value->Truncate(0);
  EXPECT_FALSE(term_blocked());
  EXPECT_EQ(FileFault::kNoSpace, WriteText(*full.value, "930301,1\r\n"));
  EXPECT_EQ(FileFault::kNone, full.value->Close());
  EXPECT_FALSE(term_blocked()) << "or until the close";

  // An ordinary file, written while the session catches the ending signals,
  // takes the hold at its failure: the write that passes the size limit
  // (SIGXFSZ ignored) puts its first bytes on the disk.
  common::TerminalSession session(nullptr, common::TerminalSession::Mode::kCooked);
  rlimit found{};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &found));
  auto limited = fs_.Open(Path("limit.asc"), OpenMode::kCreate);
  ASSERT_TRUE(limited.ok());
  ASSERT_EQ(FileFault::kNone, WriteText(*limited.value, "930301,1\r\n"));
  const rlimit small{16, found.rlim_max};
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  const FileFault passed = WriteText(*limited.value, "930302,1\r\n");
  const bool held = term_blocked();
  ::setrlimit(RLIMIT_FSIZE, &found);
  EXPECT_EQ(FileFault::kTooLarge, passed);
  EXPECT_TRUE(held) << "held from the failure until the cut";
  EXPECT_EQ("930301,1\r\n930302", Get("limit.asc"));
  EXPECT_EQ(FileFault::kNone, limited.value->Truncate(10));
  EXPECT_FALSE(term_blocked());
}

// `size` bytes of lines of one letter: what a write cut part of the way
// leaves over another such block shows as two letters.
std::string LinesOf(char letter, std::size_t size) {
  std::string block(size, letter);
  for (std::size_t end = 63; end < size; end += 64) {
    block[end - 1] = '\r';
    block[end] = '\n';
  }
  return block;
}

// An ending signal that comes while an ordinary file is written ends the
// program after the write, at its default action (held off) as when the
// session catches it (the kernel finishes the write): the file holds one
// write whole. A child writes two blocks over each other until it is
// ended, a few times for each, as a signal may also fall between writes.
// The blocks are large, so that the kernel copies each in many parts.
TEST_F(PosixFileSystemTest, AnEndingSignalDuringWritesToAFileLeavesOneWriteWhole) {
  constexpr std::size_t kBlock = 4 << 20;
  const std::string blocks[] = {LinesOf('a', kBlock), LinesOf('b', kBlock)};
  for (const bool caught : {false, true}) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(caught ? "caught by the session" : "at the default action");
      SCOPED_TRACE(round);
      const std::string name = "r" + std::to_string(round) + (caught ? "caught.asc" : ".asc");
      int started[2];
      ASSERT_EQ(0, ::pipe(started));
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(started[0]);
        std::optional<common::TerminalSession> session;
        if (caught) session.emplace(nullptr, common::TerminalSession::Mode::kCooked);
        auto out = fs_.Open(Path(name), OpenMode::kCreate);
        if (!out.ok()) ::_exit(2);
        // Bounded, should the signal never come.
        for (int i = 0; i < 2000; ++i) {
          if (out.value->Seek(0) != FileFault::kNone) ::_exit(3);
          if (WriteText(*out.value, blocks[i % 2]) != FileFault::kNone) ::_exit(4);
          if (i == 0) (void)!::write(started[1], "w", 1);
        }
        ::_exit(0);
      }
      ::close(started[1]);
      char note = 0;
      ASSERT_EQ(1, ::read(started[0], &note, 1));
      ::close(started[0]);
      ASSERT_EQ(0, ::kill(child, SIGTERM));
      int status = 0;
      ASSERT_EQ(child, ::waitpid(child, &status, 0));
      ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
      EXPECT_EQ(SIGTERM, WTERMSIG(status));
      const std::string left = Get(name);
      EXPECT_TRUE(left == blocks[0] || left == blocks[1])
          << "a write cut part of the way: " << left.size() << " bytes, "
          << std::count(left.begin(), left.end(), 'a') << " of a";
    }
  }
}

TEST_F(PosixFileSystemTest, AFolderWithoutWriteRightRefusesRemoval) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not refuse root";
  Put("tr.asc", "x");
  ASSERT_EQ(0, ::chmod(dir_.path().c_str(), 0555));
  EXPECT_EQ(FileFault::kAccessDenied, fs_.Remove(Path("tr.asc")));
  ::chmod(dir_.path().c_str(), 0755);
}

// A file open for reading is never emptied or appended to, under whatever
// name it is reached; nothing is written to it.
TEST_F(PosixFileSystemTest, AFileOpenForReadingIsNotWrittenUnderAnyName) {
  Put("data.out", "\"ABC\",1\r\n");
  ASSERT_EQ(0, ::link(Path("data.out").c_str(), Path("hard.asc").c_str()));
  ASSERT_EQ(0, ::symlink("data.out", Path("soft.asc").c_str()));
  auto in = fs_.Open(Path("data.out"), OpenMode::kRead);
  ASSERT_TRUE(in.ok());
  for (const char* name : {"data.out", "HARD.ASC", "soft.asc"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FileFault::kLocked, fs_.Open(Path(name), OpenMode::kCreate).fault);
    EXPECT_EQ(FileFault::kLocked, fs_.Open(Path(name), OpenMode::kReadWrite).fault);
    EXPECT_EQ(FileFault::kLocked, fs_.OpenReplacement(Path(name)).fault);
  }
  EXPECT_EQ("\"ABC\",1\r\n", Get("data.out"));
  in.value.reset();
  EXPECT_TRUE(fs_.Open(Path("hard.asc"), OpenMode::kReadWrite).ok());
}

// A replacement is written beside the file and takes its place whole on
// Commit, with the old file's rights; through a link, the link stays and
// the file it names is replaced. Dropped before its Commit, it leaves the
// old file as it was and nothing beside it.
TEST_F(PosixFileSystemTest, AReplacementTakesThePlaceOfTheOldFileWhole) {
  std::filesystem::create_directory(dir_.path() / "real");
  Put("real/tr.asc", "old\r\n");
  ASSERT_EQ(0, ::chmod(Path("real/tr.asc").c_str(), 0640));
  ASSERT_EQ(0, ::symlink("real/tr.asc", Path("tr.asc").c_str()));
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(0, ::chown(Path("real/tr.asc").c_str(), 4321, 4322));
  }

  auto dropped = fs_.OpenReplacement(Path("TR.ASC"));
  ASSERT_TRUE(dropped.ok());
  EXPECT_EQ(FileFault::kNone, WriteText(*dropped.value, "cut"));
  dropped.value.reset();
  EXPECT_EQ("old\r\n", Get("real/tr.asc"));
  EXPECT_EQ((std::vector<std::string>{"real", "tr.asc"}), Entries());
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir_.path() / "real"),
                             std::filesystem::directory_iterator()));

  auto copy = fs_.OpenReplacement(Path("TR.ASC"));
  ASSERT_TRUE(copy.ok());
  EXPECT_EQ(FileFault::kNone, WriteText(*copy.value, "new!\r\n"));
  EXPECT_EQ("old\r\n", Get("tr.asc"));
  EXPECT_EQ(5u, copy.value->ReplacedSize().value);  // the file the link names
  EXPECT_EQ(FileFault::kNone, copy.value->Commit());
  EXPECT_EQ(FileFault::kNone, copy.value->Close());
  EXPECT_EQ("new!\r\n", Get("tr.asc"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "tr.asc"));
  struct stat st;
  ASSERT_EQ(0, ::stat(Path("real/tr.asc").c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  if (root) {
    EXPECT_EQ(4321u, st.st_uid);
    EXPECT_EQ(4322u, st.st_gid);
  }
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir_.path() / "real"),
                             std::filesystem::directory_iterator()));
}

// The contract's rig: links are symbolic, the device is /dev/null through a
// link, another run is another PosixFileSystem.
class PosixRig : public testing_support::FolderRig<PosixFileSystem> {
 public:
  bool OthersWriteWhileRead() const override { return true; }
  void Link(std::string_view existing, std::string_view name) override {
    ASSERT_EQ(0, ::symlink(std::string(existing).c_str(), Path(name).c_str()));
  }
  void SetReadOnly(std::string_view name, bool read_only) override {
    ASSERT_EQ(0, ::chmod(Path(name).c_str(), read_only ? 0444 : 0644));
  }
  void MakeFolder(std::string_view name) override {
    ASSERT_TRUE(std::filesystem::create_directory(Path(name)));
  }
  std::string Device() override {
    if (!std::filesystem::is_symlink(Path("null.dev"))) {
      EXPECT_EQ(0, ::symlink("/dev/null", Path("null.dev").c_str()));
    }
    return Path("NULL.DEV");
  }
};

INSTANTIATE_TEST_SUITE_P(Host, FileSystemContractTest,
                         testing::Values(testing_support::MakerOf<PosixRig>("Posix")),
                         testing_support::FileSystemRigName);

TEST(FaultFromErrno, OneTableForEveryErrno) {
  const struct {
    int error_number;
    FileFault want;
  } kCases[] = {
      {ENOENT, FileFault::kNotFound},
      {ENOTDIR, FileFault::kPathNotFound},
      {EACCES, FileFault::kAccessDenied},
      {EPERM, FileFault::kAccessDenied},
      {EISDIR, FileFault::kIsDirectory},
      {EROFS, FileFault::kWriteProtected},
      {ENOSPC, FileFault::kNoSpace},
      {EDQUOT, FileFault::kNoSpace},
      {EFBIG, FileFault::kTooLarge},
      {EMFILE, FileFault::kTooManyOpen},
      {ENFILE, FileFault::kTooManyOpen},
      {ENOMEM, FileFault::kNoMemory},
      {ENAMETOOLONG, FileFault::kBadName},
      {EINVAL, FileFault::kBadName},
      {EILSEQ, FileFault::kBadName},
      {ENXIO, FileFault::kNoDevice},
      {ENODEV, FileFault::kNoDevice},
      {EIO, FileFault::kIoError},
      {EAGAIN, FileFault::kLocked},
      {EWOULDBLOCK, FileFault::kLocked},
      {ETXTBSY, FileFault::kLocked},
      {EBUSY, FileFault::kLocked},
      {EPIPE, FileFault::kBrokenPipe},
      {ELOOP, FileFault::kIoError},
      {0, FileFault::kIoError},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error_number);
    EXPECT_EQ(c.want, common::FaultFromErrno(c.error_number));
  }
}

}  // namespace

// The Windows file system, in a temporary folder of its own (under Wine in
// the Windows leg).

#include "common/windows_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/file_io.h"
#include "tests/support/file_system_contract.h"
#include "tests/support/temp_dir.h"

namespace {

using common::FileFault;
using common::FileKind;
using common::OpenMode;
using common::WindowsFileSystem;
using testing_support::ReadAll;
using testing_support::WriteText;

// Gives each test an empty folder and a file system of its own. The files a test opens are its
// local variables, so they are destroyed before the folder is.
class WindowsFileSystemTest : public testing::Test {
 protected:
  std::string Path(std::string_view name) const { return dir_ / name; }
  void Put(std::string_view name, std::string_view bytes) const { dir_.Write(name, bytes); }
  // Gives "" when there is nothing to read as well as for an empty file. A test that needs the
  // difference also checks the folder's names.
  std::string Get(std::string_view name) const { return dir_.Read(name).value_or(""); }
  void MakeReadOnly(std::string_view name) const {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(SetFileAttributesW(common::WideName(Path(name)).c_str(), FILE_ATTRIBUTE_READONLY));
  }

  testing_support::TempDir dir_;
  WindowsFileSystem fs_;
};

// Several errors may share one fault: a sharing and a lock violation are both kLocked. An error
// without a row becomes kIoError, the same as a real read error such as ERROR_CRC.
TEST(WindowsFaultTableTest, Win32ErrorsBecomeTheFaultsOfTheDisk) {
  const struct {
    DWORD error;
    FileFault want;
  } kCases[] = {
      {ERROR_FILE_NOT_FOUND, FileFault::kNotFound},
      {ERROR_PATH_NOT_FOUND, FileFault::kPathNotFound},
      {ERROR_ACCESS_DENIED, FileFault::kAccessDenied},
      {ERROR_SHARING_VIOLATION, FileFault::kLocked},
      {ERROR_LOCK_VIOLATION, FileFault::kLocked},
      {ERROR_WRITE_PROTECT, FileFault::kWriteProtected},
      {ERROR_DISK_FULL, FileFault::kNoSpace},
      {ERROR_TOO_MANY_OPEN_FILES, FileFault::kTooManyOpen},
      {ERROR_INVALID_NAME, FileFault::kBadName},
      {ERROR_NOT_READY, FileFault::kNotReady},
      {ERROR_CRC, FileFault::kIoError},
      {ERROR_INVALID_FUNCTION, FileFault::kIoError},  // no row of its own
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(c.want, common::FaultFromWin32Error(c.error));
  }
}

TEST(WindowsNamesTest, CodePage437BytesBothWays) {
  // The escape \x82 ends at the dot. A hex digit right after it, such as the "a" of another name,
  // would be taken into the escape.
  EXPECT_EQ(L"caf\u00e9.asc", common::WideName("caf\x82.asc"));
  EXPECT_EQ(L"\u00c7\u00fc\u2591", common::WideName("\x80\x81\xb0"));
  EXPECT_EQ(L"a\x01", common::WideName("a\x01"));  // refused by the system, not a glyph
  EXPECT_EQ(std::optional<std::string>("caf\x82.asc"), common::NarrowName(L"caf\u00e9.asc"));
  EXPECT_EQ(std::nullopt, common::NarrowName(L"\u20ac.asc"));  // no euro sign in 437
}

TEST_F(WindowsFileSystemTest, NamesResolveWhateverTheLetterCase) {
  Put("tr.asc", "1\r\n");
  // Resolve gives the name as the folder holds it, not as it was asked for.
  EXPECT_EQ(Path("tr.asc"), fs_.Resolve(Path("TR.ASC")));
  EXPECT_EQ(Path("TR1.ASC"), fs_.Resolve(Path("TR1.ASC")));  // none: as spelled
  // A code page 437 name reaches the disk as its glyphs and comes back.
  auto made = fs_.Open(Path("caf\x82.asc"), OpenMode::kCreate);
  ASSERT_TRUE(made.ok());
  // A file opened with kCreate is locked until it is closed, so the kRead open below would
  // otherwise fail.
  made.value->Close();
  // 0x90 and 0x82 are 14 apart, not 32 like ASCII letter pairs, so the match has to be made on the
  // characters and not on the bytes.
  EXPECT_EQ(Path("caf\x82.asc"), fs_.Resolve(Path("CAF\x90.ASC")));  // É is 0x90
  auto read = fs_.Open(Path("Caf\x82.Asc"), OpenMode::kRead);
  EXPECT_TRUE(read.ok());
}

TEST_F(WindowsFileSystemTest, MissingFilesFoldersAndDirectories) {
  EXPECT_EQ(FileFault::kNotFound, fs_.Open(Path("none.asc"), OpenMode::kRead).fault);
  // Even kCreate makes no folder: a missing one is kPathNotFound, while a missing file in a folder
  // that exists is kNotFound.
  EXPECT_EQ(FileFault::kPathNotFound, fs_.Open(Path("nowhere\\a.asc"), OpenMode::kCreate).fault);
  EXPECT_EQ(FileFault::kNotFound, fs_.Remove(Path("none.asc")));
  std::filesystem::create_directory(dir_.path() / "ABC.ASC");
  for (const OpenMode mode : {OpenMode::kRead, OpenMode::kCreate, OpenMode::kReadWrite}) {
    EXPECT_EQ(FileFault::kAccessDenied, fs_.Open(Path("ABC.ASC"), mode).fault);
  }
}

TEST_F(WindowsFileSystemTest, ReadOnlyFilesAreNeitherWrittenNorDeleted) {
  Put("tr.asc", "keep\r\n");
  MakeReadOnly("tr.asc");
  EXPECT_EQ(FileFault::kAccessDenied, fs_.Open(Path("tr.asc"), OpenMode::kCreate).fault);
  EXPECT_EQ(FileFault::kAccessDenied, fs_.Open(Path("TR.ASC"), OpenMode::kReadWrite).fault);
  EXPECT_EQ(FileFault::kAccessDenied, fs_.Remove(Path("tr.asc")));
  // The refusal comes at the opening, before any new text is written, and not at the commit.
  EXPECT_EQ(FileFault::kAccessDenied, fs_.OpenReplacement(Path("tr.asc")).fault);
  // Shows that the refused kCreate did not empty the file first.
  EXPECT_EQ("keep\r\n", Get("tr.asc"));
  auto read = fs_.Open(Path("tr.asc"), OpenMode::kRead);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ("keep\r\n", ReadAll(*read.value, 5));
  read.value->Close();
  // The attribute would also stand in the way of deleting the file, so it is taken off before the
  // temporary folder goes.
  SetFileAttributesW(common::WideName(Path("tr.asc")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFileSystemTest, AFileReadIsNotWrittenUntilClosed) {
  Put("abc.asc", "old\r\n");
  auto read = fs_.Open(Path("abc.asc"), OpenMode::kRead);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(FileFault::kLocked, fs_.Open(Path("ABC.ASC"), OpenMode::kCreate).fault);
  EXPECT_EQ(FileFault::kLocked, fs_.Open(Path("abc.asc"), OpenMode::kReadWrite).fault);
  // The refused kCreate must leave the bytes alone: the lock is met before the file is emptied.
  EXPECT_EQ("old\r\n", Get("abc.asc"));
  // Readers share the file.
  EXPECT_TRUE(fs_.Open(Path("abc.asc"), OpenMode::kRead).ok());
  // The second reader was a temporary and ended with its statement, so this closes the last
  // handle. One left open would make the kCreate below kLocked.
  read.value->Close();
  auto write = fs_.Open(Path("abc.asc"), OpenMode::kCreate);
  ASSERT_TRUE(write.ok());
  // A file being written is locked against everyone else.
  EXPECT_EQ(FileFault::kLocked, fs_.Open(Path("abc.asc"), OpenMode::kRead).fault);
  EXPECT_EQ(FileFault::kNone, WriteText(*write.value, "new\r\n"));
  // Closed before Get looks, because the writer's lock keeps other readers out.
  write.value->Close();
  EXPECT_EQ("new\r\n", Get("abc.asc"));
}

TEST_F(WindowsFileSystemTest, AppendsGoToTheEndAndCreatesEmpty) {
  Put("abc.asc", "1\r\n");
  auto append = fs_.Open(Path("abc.asc"), OpenMode::kReadWrite);
  ASSERT_TRUE(append.ok());
  EXPECT_EQ(FileFault::kNone, append.value->Seek(0));
  EXPECT_EQ("1\r\n", ReadAll(*append.value, 2));
  EXPECT_EQ(FileFault::kNone, append.value->Seek(0));
  // The position is 0, yet the write goes to the end: the 3 bytes "1\r\n" become the 6 bytes
  // "1\r\n2\r\n" and nothing is overwritten.
  EXPECT_EQ(FileFault::kNone, WriteText(*append.value, "2\r\n"));
  EXPECT_EQ(FileFault::kNone, append.value->Truncate(5));  // the cut keeps the position
  // The cut to 5 left "1\r\n2\r", so this LF completes the second line. It has to land at offset
  // 5, the new end; at the old end, 6, a stray byte would stand between CR and LF.
  EXPECT_EQ(FileFault::kNone, WriteText(*append.value, "\n3\r\n"));
  EXPECT_EQ(FileFault::kNone, append.value->Close());
  EXPECT_EQ("1\r\n2\r\n3\r\n", Get("abc.asc"));
  // Opening is enough to empty the file. It keeps its old spelling, so the folder still lists only
  // abc.asc.
  auto create = fs_.Open(Path("ABC.ASC"), OpenMode::kCreate);
  ASSERT_TRUE(create.ok());
  create.value->Close();
  EXPECT_EQ("", Get("abc.asc"));
  EXPECT_EQ((std::vector<std::string>{"abc.asc"}), dir_.Names());
}

TEST_F(WindowsFileSystemTest, AReplacementTakesThePlaceOnlyWhenCommitted) {
  Put("tr.asc", "old\r\n");
  auto dropped = fs_.OpenReplacement(Path("tr.asc"));
  ASSERT_TRUE(dropped.ok());
  // The old file is locked while its replacement is written.
  EXPECT_EQ(FileFault::kLocked, fs_.Open(Path("tr.asc"), OpenMode::kRead).fault);
  EXPECT_EQ(FileFault::kNone, WriteText(*dropped.value, "half"));
  // Closing without Commit drops the new text: the old bytes stay and no temporary file is left in
  // the folder.
  dropped.value->Close();
  EXPECT_EQ("old\r\n", Get("tr.asc"));
  EXPECT_EQ((std::vector<std::string>{"tr.asc"}), dir_.Names());

  auto kept = fs_.OpenReplacement(Path("TR.ASC"));
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(FileFault::kNone, WriteText(*kept.value, "new!\r\n"));
  // The size is that of the old file, "old\r\n" with 5 bytes, not of the 6 bytes just written.
  EXPECT_EQ(5u, kept.value->ReplacedSize().value);
  // Commit has to come before Close, which alone would drop the text as above. The file keeps the
  // spelling tr.asc although it was opened as TR.ASC.
  EXPECT_EQ(FileFault::kNone, kept.value->Commit());
  EXPECT_EQ(FileFault::kNone, kept.value->Close());
  EXPECT_EQ("new!\r\n", Get("tr.asc"));
  EXPECT_EQ((std::vector<std::string>{"tr.asc"}), dir_.Names());

  // A file read by this run is not replaced.
  auto read = fs_.Open(Path("tr.asc"), OpenMode::kRead);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(FileFault::kLocked, fs_.OpenReplacement(Path("tr.asc")).fault);
}

TEST_F(WindowsFileSystemTest, KindsOfNames) {
  Put("tr.asc", "1\r\n");
  std::filesystem::create_directory(dir_.path() / "sub");
  EXPECT_EQ(FileKind::kOrdinary, fs_.KindOf(Path("TR.ASC")));
  EXPECT_EQ(FileKind::kOther, fs_.KindOf(Path("sub")));
  // The device is named without the folder. Like a directory it exists but is no ordinary file, so
  // it is kOther and not kAbsent.
  EXPECT_EQ(FileKind::kOther, fs_.KindOf("NUL"));
  EXPECT_EQ(FileKind::kAbsent, fs_.KindOf(Path("none.asc")));
}

TEST_F(WindowsFileSystemTest, IdentitiesFollowTheFile) {
  // The checks are shared and know nothing of this folder, so they get three functions: one to
  // make a path, one to write a file and one to add a second name to a file.
  testing_support::ExpectIdentitiesFollowTheFile(
      fs_, {[this](std::string_view name) { return Path(name); },
            [this](std::string_view name, std::string_view bytes) { Put(name, bytes); },
            [this](std::string_view existing, std::string_view name) {
              // CreateHardLinkW takes the new name first and the existing one second, the reverse
              // of this function's parameters.
              ASSERT_TRUE(CreateHardLinkW(common::WideName(Path(name)).c_str(),
                                          common::WideName(Path(existing)).c_str(), nullptr));
            }});
}

// A device is never read as data (NUL would end at once, CON wait for the
// keyboard), and, shared by nature, is written by two at once.
TEST_F(WindowsFileSystemTest, ADeviceIsNotReadAndNotLocked) {
  EXPECT_EQ(FileFault::kNotAFile, fs_.Open("NUL", OpenMode::kRead).fault);
  WindowsFileSystem other;
  // Stays open to the end of the test, so the next open meets a device already held for writing.
  // An ordinary file would give kLocked there.
  auto held = other.Open("NUL", OpenMode::kCreate);
  ASSERT_TRUE(held.ok());
  auto out = fs_.Open("NUL", OpenMode::kReadWrite);
  ASSERT_TRUE(out.ok()) << static_cast<int>(out.fault);
  EXPECT_EQ(FileFault::kNone, WriteText(*out.value, "930301,1\r\n"));
}

TEST_F(WindowsFileSystemTest, RemovesByAnySpelling) {
  Put("abc.asc", "1\r\n");
  EXPECT_EQ(FileFault::kNone, fs_.Remove(Path("ABC.ASC")));
  // An empty folder shows that the file itself went, though it was named in another letter case.
  EXPECT_TRUE(dir_.Names().empty());
}

}  // namespace

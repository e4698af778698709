// The Windows file system, in a temporary folder of its own (under Wine in
// the Windows leg): its rig for the contract every file system keeps
// (tests/support/file_system_contract.h), and what only this host does.

#include "host/windows_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/file_system_contract.h"
#include "tests/support/temp_dir.h"

namespace {

using common::FileFault;
using common::OpenMode;
using common::WindowsFileSystem;
using testing_support::FileSystemContractTest;

class WindowsFileSystemTest : public testing::Test {
 protected:
  std::string Path(std::string_view name) const { return dir_ / name; }
  void Put(std::string_view name, std::string_view bytes) const { dir_.Write(name, bytes); }

  testing_support::TempDir dir_;
  WindowsFileSystem fs_;
};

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
  EXPECT_EQ(L"caf\u00e9.asc", common::WideName("caf\x82.asc"));
  EXPECT_EQ(L"\u00c7\u00fc\u2591", common::WideName("\x80\x81\xb0"));
  EXPECT_EQ(L"a\x01", common::WideName("a\x01"));  // refused by the system, not a glyph
  EXPECT_EQ(std::optional<std::string>("caf\x82.asc"), common::NarrowName(L"caf\u00e9.asc"));
  EXPECT_EQ(std::nullopt, common::NarrowName(L"\u20ac.asc"));  // no euro sign in 437
}

// The system's own case-insensitivity resolves names, beyond A to Z.
TEST_F(WindowsFileSystemTest, NamesResolveWhateverTheLetterCase) {
  // A code page 437 name reaches the disk as its glyphs and comes back.
  auto made = fs_.Open(Path("caf\x82.asc"), OpenMode::kCreate);
  ASSERT_TRUE(made.ok());
  made.value->Close();
  EXPECT_EQ(Path("caf\x82.asc"), fs_.Resolve(Path("CAF\x90.ASC")));  // É is 0x90
  auto read = fs_.Open(Path("Caf\x82.Asc"), OpenMode::kRead);
  EXPECT_TRUE(read.ok());
}

TEST_F(WindowsFileSystemTest, AFolderIsRefusedInEveryMode) {
  EXPECT_EQ(FileFault::kPathNotFound, fs_.Open(Path("nowhere\\a.asc"), OpenMode::kCreate).fault);
  std::filesystem::create_directory(dir_.path() / "ABC.ASC");
  for (const OpenMode mode : {OpenMode::kRead, OpenMode::kCreate, OpenMode::kReadWrite}) {
    EXPECT_EQ(FileFault::kAccessDenied, fs_.Open(Path("ABC.ASC"), mode).fault);
  }
}

// A file read by this run is not replaced.
TEST_F(WindowsFileSystemTest, AFileReadIsNotReplaced) {
  Put("tr.asc", "old\r\n");
  auto read = fs_.Open(Path("tr.asc"), OpenMode::kRead);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(FileFault::kLocked, fs_.OpenReplacement(Path("TR.ASC")).fault);
  EXPECT_EQ((std::vector<std::string>{"tr.asc"}), dir_.Names());
}

// The contract's rig: links are hard links, the device is NUL, another run
// is another WindowsFileSystem.
class WindowsRig : public testing_support::FolderRig<WindowsFileSystem> {
 public:
  bool OthersWriteWhileRead() const override { return false; }
  void Link(std::string_view existing, std::string_view name) override {
    ASSERT_TRUE(CreateHardLinkW(common::WideName(Path(name)).c_str(),
                                common::WideName(Path(existing)).c_str(), nullptr));
  }
  void SetReadOnly(std::string_view name, bool read_only) override {
    ASSERT_TRUE(SetFileAttributesW(common::WideName(Path(name)).c_str(),
                                   read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL));
  }
  void MakeFolder(std::string_view name) override {
    ASSERT_TRUE(CreateDirectoryW(common::WideName(Path(name)).c_str(), nullptr));
  }
  std::string Device() override { return "NUL"; }
};

INSTANTIATE_TEST_SUITE_P(Host, FileSystemContractTest,
                         testing::Values(testing_support::MakerOf<WindowsRig>("Windows")),
                         testing_support::FileSystemRigName);

}  // namespace

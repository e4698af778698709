// The contract of common::FileSystem, run against every implementation
// (tests/support/file_system_contract.h): the in-memory one here, each
// host's from its own test file.

#include "tests/support/file_system_contract.h"

#include <string>
#include <vector>

#include "tests/support/fake_file_system.h"
#include "tests/support/file_io.h"

namespace testing_support {
namespace {

using common::FileFault;
using common::FileKind;
using common::OpenMode;

// Reads ask for 3 bytes at a time: the files here take several.
constexpr std::size_t kReadChunk = 3;

constexpr OpenMode kWriteModes[] = {OpenMode::kCreate, OpenMode::kReadWrite};

// `name` (a device) opened and written to in every mode that writes.
void ExpectWrittenInEveryWriteMode(common::FileSystem& fs, const std::string& name) {
  for (const OpenMode mode : kWriteModes) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto out = fs.Open(name, mode);
    ASSERT_TRUE(out.ok()) << static_cast<int>(out.fault);
    EXPECT_EQ(FileFault::kNone, WriteText(*out.value, "930301,1\r\n"));
  }
}

TEST_P(FileSystemContractTest, NamesAreFoundWhateverTheCaseOfTheirLetters) {
  rig().Put("tr.asc", "1\r\n");
  EXPECT_EQ(Path("tr.asc"), fs().Resolve(Path("TR.ASC")));
  EXPECT_EQ(Path("tr.asc"), fs().Resolve(Path("Tr.aSc")));
  EXPECT_EQ(Path("TR1.ASC"), fs().Resolve(Path("TR1.ASC")));  // none: as spelled
  EXPECT_EQ(Path("tr.asc.bak"), fs().Resolve(Path("tr.asc.bak")));

  rig().Put("data.out", "ABC,1\r\n\x1a\xdb");
  auto in = fs().Open(Path("DATA.OUT"), OpenMode::kRead);
  ASSERT_TRUE(in.ok());
  EXPECT_EQ("ABC,1\r\n\x1a\xdb", ReadAll(*in.value, kReadChunk));
  in.value.reset();  // a file open for reading is not written

  auto out = fs().Open(Path("Data.Out"), OpenMode::kCreate);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(FileFault::kNone, WriteText(*out.value, "new"));
  EXPECT_EQ(FileFault::kNone, out.value->Close());
  EXPECT_EQ(FileFault::kNone, out.value->Close());  // a second close does nothing
  EXPECT_EQ("new", rig().Get("data.out"));

  // A new file is spelled as asked; a case match is the existing file.
  auto made = fs().Open(Path("ABC.ASC"), OpenMode::kReadWrite);
  ASSERT_TRUE(made.ok());
  made.value.reset();
  auto again = fs().Open(Path("abc.asc"), OpenMode::kReadWrite);
  ASSERT_TRUE(again.ok());
  again.value.reset();
  EXPECT_EQ((std::vector<std::string>{"ABC.ASC", "data.out", "tr.asc"}), rig().Names());

  EXPECT_EQ(FileFault::kNone, fs().Remove(Path("abc.asc")));
  EXPECT_EQ(FileFault::kNone, fs().Remove(Path("TR.ASC")));
  EXPECT_EQ((std::vector<std::string>{"data.out"}), rig().Names());
}

// Appends go to the end as it is at each write, wherever the file was
// positioned; a cut leaves the position of the next write alone; a create
// empties the file.
TEST_P(FileSystemContractTest, AppendsGoToTheEndAndCreatesEmpty) {
  rig().Put("abc.asc", "1\r\n\x1a junk");
  auto append = fs().Open(Path("ABC.ASC"), OpenMode::kReadWrite);
  ASSERT_TRUE(append.ok());
  EXPECT_EQ(9u, append.value->Size().value);
  EXPECT_EQ(FileFault::kNone, append.value->Truncate(3));
  EXPECT_EQ(FileFault::kNone, append.value->Seek(0));
  EXPECT_EQ("1\r\n", ReadAll(*append.value, kReadChunk));
  EXPECT_EQ(FileFault::kNone, append.value->Seek(0));
  EXPECT_EQ(FileFault::kNone, WriteText(*append.value, "2\r\n"));
  EXPECT_EQ(FileFault::kNone, append.value->Truncate(5));
  EXPECT_EQ(FileFault::kNone, WriteText(*append.value, "\n3\r\n"));
  EXPECT_EQ(9u, append.value->Size().value);
  EXPECT_EQ(FileFault::kNone, append.value->Seek(3));
  EXPECT_EQ("2\r\n3\r\n", ReadAll(*append.value, kReadChunk));
  EXPECT_EQ(FileFault::kNone, append.value->Close());
  EXPECT_EQ("1\r\n2\r\n3\r\n", rig().Get("abc.asc"));

  auto create = fs().Open(Path("Abc.Asc"), OpenMode::kCreate);
  ASSERT_TRUE(create.ok());
  EXPECT_EQ(0u, create.value->Size().value);
  create.value.reset();
  EXPECT_EQ("", rig().Get("abc.asc"));
  EXPECT_EQ((std::vector<std::string>{"abc.asc"}), rig().Names());
}

// A file read is asked its size again after reading, to see another
// program cut it meanwhile: the size is the file's as it is then.
TEST_P(FileSystemContractTest, TheSizeAfterAReadIsTheFilesAsItIsThen) {
  if (!rig().OthersWriteWhileRead()) GTEST_SKIP() << "no other program writes a file read";
  rig().Put("tr.asc", "930301,1\r\n930302,2\r\n");
  auto in = fs().Open(Path("tr.asc"), OpenMode::kRead);
  ASSERT_TRUE(in.ok()) << static_cast<int>(in.fault);
  EXPECT_EQ("930301,1\r\n930302,2\r\n", ReadAll(*in.value, kReadChunk));
  rig().Put("tr.asc", "930301,1\r\n");
  EXPECT_EQ(10u, in.value->Size().value);
}

TEST_P(FileSystemContractTest, MissingFilesAndFolders) {
  rig().Put("plain", "x");
  struct Case {
    const char* name;
    std::string path;
    OpenMode mode;
    FileFault want;
  };
  std::vector<Case> cases = {
      {"missing file", Path("data.out"), OpenMode::kRead, FileFault::kNotFound},
  };
  if (rig().HasFolders()) {
    cases.insert(cases.end(), {
                                  {"missing folder, read", Path("nodir/data.out"), OpenMode::kRead,
                                   FileFault::kPathNotFound},
                                  {"missing folder, create", Path("nodir/abc.asc"),
                                   OpenMode::kCreate, FileFault::kPathNotFound},
                                  {"missing folder, append", Path("nodir/abc.asc"),
                                   OpenMode::kReadWrite, FileFault::kPathNotFound},
                                  {"a file as a folder", Path("plain/abc.asc"), OpenMode::kCreate,
                                   FileFault::kPathNotFound},
                              });
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = fs().Open(c.path, c.mode);
    EXPECT_EQ(c.want, opened.fault);
    EXPECT_EQ(nullptr, opened.value);
  }
  EXPECT_EQ(FileFault::kNotFound, fs().Remove(Path("data.out")));
  if (rig().HasFolders()) {
    EXPECT_EQ(FileFault::kPathNotFound, fs().Remove(Path("nodir/data.out")));
  }
  EXPECT_EQ((std::vector<std::string>{"plain"}), rig().Names());
}

// What a name stands for, links followed; a device is never read as data
// (it may never end) and never replaced, but takes writes from two at once.
TEST_P(FileSystemContractTest, KindsOfNamesAndDevices) {
  rig().Put("tr.asc", "1\r\n");
  rig().Link("tr.asc", "link.asc");
  EXPECT_EQ(FileKind::kOrdinary, fs().KindOf(Path("TR.ASC")));
  EXPECT_EQ(FileKind::kOrdinary, fs().KindOf(Path("LINK.ASC")));
  EXPECT_EQ(FileKind::kAbsent, fs().KindOf(Path("tr1.asc")));
  if (rig().HasFolders()) {
    rig().MakeFolder("sub");
    EXPECT_EQ(FileKind::kOther, fs().KindOf(Path("SUB")));
  }
  const std::string device = rig().Device();
  EXPECT_EQ(FileKind::kOther, fs().KindOf(device));
  EXPECT_EQ(FileFault::kNotAFile, fs().Open(device, OpenMode::kRead).fault);
  EXPECT_EQ(FileFault::kAccessDenied, fs().OpenReplacement(device).fault);
  auto held = fs().Open(device, OpenMode::kCreate);
  ASSERT_TRUE(held.ok());
  ExpectWrittenInEveryWriteMode(fs(), device);
}

// For root too: the read-only mark is the file's, not what the rights of
// the caller or of the folder would allow.
TEST_P(FileSystemContractTest, AReadOnlyFileIsNeitherWrittenReplacedNorRemoved) {
  rig().Put("tr.asc", "930301,98.5\r\n");
  rig().SetReadOnly("tr.asc", true);
  for (const OpenMode mode : kWriteModes) {
    EXPECT_EQ(FileFault::kAccessDenied, fs().Open(Path("TR.ASC"), mode).fault);
  }
  EXPECT_EQ(FileFault::kAccessDenied, fs().OpenReplacement(Path("TR.ASC")).fault);
  EXPECT_EQ(FileFault::kAccessDenied, fs().Remove(Path("TR.ASC")));
  auto read = fs().Open(Path("TR.ASC"), OpenMode::kRead);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ("930301,98.5\r\n", ReadAll(*read.value, kReadChunk));
  read.value.reset();
  EXPECT_EQ((std::vector<std::string>{"tr.asc"}), rig().Names());

  rig().SetReadOnly("tr.asc", false);
  EXPECT_TRUE(fs().Open(Path("TR.ASC"), OpenMode::kReadWrite).ok());
  EXPECT_EQ(FileFault::kNone, fs().Remove(Path("TR.ASC")));
  EXPECT_TRUE(rig().Names().empty());
}

// A file open for reading is never emptied or appended to, under whatever
// name it is reached, until it is closed; readers share it.
TEST_P(FileSystemContractTest, AFileOpenForReadingIsNotWrittenUnderAnyName) {
  rig().Put("data.out", "\"ABC\",1\r\n");
  rig().Link("data.out", "other.asc");
  auto in = fs().Open(Path("data.out"), OpenMode::kRead);
  ASSERT_TRUE(in.ok());
  for (const char* name : {"data.out", "DATA.OUT", "OTHER.ASC"}) {
    SCOPED_TRACE(name);
    for (const OpenMode mode : kWriteModes) {
      EXPECT_EQ(FileFault::kLocked, fs().Open(Path(name), mode).fault);
    }
  }
  EXPECT_EQ("\"ABC\",1\r\n", rig().Get("data.out"));
  auto second = fs().Open(Path("other.asc"), OpenMode::kRead);
  ASSERT_TRUE(second.ok());
  in.value.reset();
  EXPECT_EQ(FileFault::kLocked, fs().Open(Path("data.out"), OpenMode::kReadWrite).fault);
  second.value->Close();
  auto out = fs().Open(Path("other.asc"), OpenMode::kReadWrite);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(FileFault::kNone, WriteText(*out.value, "\"DEF\",2\r\n"));
  out.value.reset();
  EXPECT_EQ("\"ABC\",1\r\n\"DEF\",2\r\n", rig().Get("data.out"));
}

// Two runs at once: a file open for writing in one is refused to any other
// open, to read, to write or to replace, and so is a file being replaced;
// files read may be read by both. Only ordinary files are locked: a device
// another run writes is written here too.
TEST_P(FileSystemContractTest, LocksHoldBetweenRunsWhileFilesAreOpen) {
  std::unique_ptr<common::FileSystem> other = rig().OtherRun();
  if (other == nullptr) GTEST_SKIP() << "the implementation knows of one run only";
  rig().Put("data.out", "x");
  rig().Put("abc.asc", "1\r\n");
  rig().Put("tr.asc", "old\r\n");
  auto reader = fs().Open(Path("data.out"), OpenMode::kRead);
  ASSERT_TRUE(reader.ok());
  EXPECT_TRUE(other->Open(Path("DATA.OUT"), OpenMode::kRead).ok());
  EXPECT_EQ(FileFault::kLocked, other->Open(Path("data.out"), OpenMode::kReadWrite).fault);

  auto writer = fs().Open(Path("abc.asc"), OpenMode::kReadWrite);
  ASSERT_TRUE(writer.ok());
  EXPECT_EQ(FileFault::kLocked, fs().Open(Path("abc.asc"), OpenMode::kRead).fault);
  for (const OpenMode mode : {OpenMode::kRead, OpenMode::kCreate, OpenMode::kReadWrite}) {
    SCOPED_TRACE(static_cast<int>(mode));
    EXPECT_EQ(FileFault::kLocked, other->Open(Path("ABC.ASC"), mode).fault);
  }
  EXPECT_EQ(FileFault::kLocked, other->OpenReplacement(Path("abc.asc")).fault);
  writer.value->Close();
  EXPECT_EQ("1\r\n", rig().Get("abc.asc"));  // the refused create emptied nothing
  EXPECT_TRUE(other->Open(Path("abc.asc"), OpenMode::kReadWrite).ok());

  auto replacement = fs().OpenReplacement(Path("tr.asc"));
  ASSERT_TRUE(replacement.ok());
  EXPECT_EQ(FileFault::kLocked, other->Open(Path("tr.asc"), OpenMode::kRead).fault);
  EXPECT_EQ(FileFault::kLocked, fs().Open(Path("tr.asc"), OpenMode::kRead).fault);
  replacement.value->Close();
  EXPECT_TRUE(other->Open(Path("tr.asc"), OpenMode::kRead).ok());

  const std::string device = rig().Device();
  auto held = other->Open(device, OpenMode::kCreate);
  ASSERT_TRUE(held.ok());
  ExpectWrittenInEveryWriteMode(fs(), device);
}

// A replacement takes the place of the file whole on Commit, under the
// name's spelling on disk; dropped before it, it leaves the old file as it
// was and nothing beside it. A missing name is made by the Commit.
TEST_P(FileSystemContractTest, AReplacementTakesThePlaceOfTheFileOnlyWhenCommitted) {
  rig().Put("tr.asc", "old\r\n");
  auto dropped = fs().OpenReplacement(Path("TR.ASC"));
  ASSERT_TRUE(dropped.ok());
  EXPECT_EQ(FileFault::kNone, WriteText(*dropped.value, "cut"));
  dropped.value.reset();
  EXPECT_EQ("old\r\n", rig().Get("tr.asc"));
  EXPECT_EQ((std::vector<std::string>{"tr.asc"}), rig().Names());

  auto kept = fs().OpenReplacement(Path("TR.ASC"));
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(FileFault::kNone, WriteText(*kept.value, "new!\r\n"));
  EXPECT_EQ(5u, kept.value->ReplacedSize().value);
  EXPECT_EQ(FileFault::kNone, kept.value->Commit());
  EXPECT_EQ(FileFault::kNone, kept.value->Commit());  // once done, nothing more to do
  EXPECT_EQ(FileFault::kNone, kept.value->Close());
  EXPECT_EQ("new!\r\n", rig().Get("tr.asc"));
  EXPECT_EQ((std::vector<std::string>{"tr.asc"}), rig().Names());

  auto made = fs().OpenReplacement(Path("NEW.ASC"));
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(0u, made.value->ReplacedSize().value);
  EXPECT_EQ(FileFault::kNone, WriteText(*made.value, "1\r\n"));
  EXPECT_EQ(FileFault::kNone, made.value->Commit());
  made.value.reset();
  EXPECT_EQ("1\r\n", rig().Get("NEW.ASC"));
  EXPECT_EQ((std::vector<std::string>{"NEW.ASC", "tr.asc"}), rig().Names());

  // Any other file replaces none.
  auto plain = fs().Open(Path("tr.asc"), OpenMode::kReadWrite);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(FileFault::kNone, plain.value->Commit());
  EXPECT_EQ(0u, plain.value->ReplacedSize().value);
}

// Which file a name stands for is the same under each of its names (a
// link, another letter case) and for the file opened under any of them,
// and differs from file to file; a name of no file has none.
TEST_P(FileSystemContractTest, IdentitiesFollowTheFile) {
  rig().Put("SP500.ASC", "930301,1\r\n");
  rig().Put("DJI.ASC", "930301,1\r\n");
  rig().Link("SP500.ASC", "SPX.ASC");
  const std::optional<common::FileIdentity> first = fs().IdentityOf(Path("SP500.ASC"));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first, fs().IdentityOf(Path("spx.asc")));
  EXPECT_EQ(first, fs().IdentityOf(Path("Sp500.Asc")));
  const std::optional<common::FileIdentity> other = fs().IdentityOf(Path("DJI.ASC"));
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(first, other);
  EXPECT_EQ(std::nullopt, fs().IdentityOf(Path("NONE.ASC")));
  for (const OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto opened = fs().Open(Path("SPX.ASC"), mode);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(first, opened.value->Identity());
  }
  auto made = fs().Open(Path("NEW.ASC"), OpenMode::kCreate);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(fs().IdentityOf(Path("NEW.ASC")), made.value->Identity());
  EXPECT_NE(first, made.value->Identity());
}

// A caller that holds files by identity opens a name unless it denotes one
// of them: a second name of a file it holds open for writing is left as it
// was, neither emptied nor refused by that file's own lock, and nothing is
// kept open; `known` is asked of that file's identity. Any other name opens
// as Open opens it (a create empties), with the identity asked of, and is
// refused as Open refuses it.
TEST_P(FileSystemContractTest, AFileKnownByIdentityIsLeftAsItWas) {
  rig().Put("SP500.ASC", "930301,1\r\n");
  rig().Link("SP500.ASC", "SPX.ASC");
  rig().Put("DJI.ASC", "930301,2\r\n");
  rig().Put("ro.asc", "930301,3\r\n");
  rig().SetReadOnly("ro.asc", true);
  auto held = fs().Open(Path("SP500.ASC"), OpenMode::kReadWrite);
  ASSERT_TRUE(held.ok());
  const std::optional<common::FileIdentity> identity = held.value->Identity();
  ASSERT_TRUE(identity.has_value());
  std::vector<common::FileIdentity> asked;
  const common::FileSystem::KnownFile known = [&](const common::FileIdentity& of) {
    asked.push_back(of);
    return of == *identity;
  };
  for (const OpenMode mode : kWriteModes) {
    for (const char* name : {"spx.asc", "Sp500.Asc"}) {
      SCOPED_TRACE(testing::Message() << name << " " << static_cast<int>(mode));
      auto again = fs().OpenUnlessKnown(Path(name), mode, known);
      EXPECT_EQ(FileFault::kNone, again.fault);
      EXPECT_EQ(nullptr, again.value);
    }
  }
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(std::vector<common::FileIdentity>(asked.size(), *identity), asked);
  EXPECT_EQ(FileFault::kNone, WriteText(*held.value, "930302,1\r\n"));
  held.value.reset();
  EXPECT_EQ("930301,1\r\n930302,1\r\n", rig().Get("SP500.ASC"));

  // A new name denotes no file until the open makes one: a host may ask
  // of the new file, or not at all.
  for (const bool existing : {true, false}) {
    const std::string name = existing ? "dji.asc" : "NEW.ASC";
    SCOPED_TRACE(name);
    asked.clear();
    auto opened = fs().OpenUnlessKnown(Path(name), OpenMode::kCreate, known);
    ASSERT_TRUE(opened.ok());
    ASSERT_NE(nullptr, opened.value);
    if (existing) {
      ASSERT_FALSE(asked.empty());
    }
    if (!asked.empty()) {
      EXPECT_EQ(asked.back(), opened.value->Identity());
    }
    EXPECT_EQ(FileFault::kNone, WriteText(*opened.value, "1\r\n"));
  }
  EXPECT_EQ("1\r\n", rig().Get("DJI.ASC"));
  EXPECT_EQ("1\r\n", rig().Get("NEW.ASC"));
  EXPECT_EQ(FileFault::kAccessDenied,
            fs().OpenUnlessKnown(Path("RO.ASC"), OpenMode::kCreate, known).fault);
  EXPECT_EQ("930301,3\r\n", rig().Get("ro.asc"));
  rig().SetReadOnly("ro.asc", false);
}

// A file the caller had open, opened again by its identity, is the file
// its name denotes, as Open gives it: the same file under its own name or
// another spelling (no second file made), a new file put in its place
// under that name, a file made anew when the name is gone, and a read-only
// one refused and left as it was. Appends go to the end of the file found.
TEST_P(FileSystemContractTest, AFileOpenedAgainByIdentityIsTheOneItsNameDenotes) {
  rig().Put("SP500.ASC", "930301,1\r\n");
  rig().Put("ro.asc", "930301,3\r\n");
  const std::optional<common::FileIdentity> first = fs().IdentityOf(Path("SP500.ASC"));
  const std::optional<common::FileIdentity> read_only = fs().IdentityOf(Path("ro.asc"));
  ASSERT_TRUE(first.has_value() && read_only.has_value());
  std::uint64_t size = 10;
  for (const char* name : {"SP500.ASC", "sp500.asc"}) {
    SCOPED_TRACE(name);
    auto again = fs().OpenKnown(Path(name), OpenMode::kReadWrite, *first);
    ASSERT_TRUE(again.ok()) << static_cast<int>(again.fault);
    EXPECT_EQ(first, again.value->Identity());
    EXPECT_EQ(size, again.value->Size().value);
    EXPECT_EQ(FileFault::kNone, WriteText(*again.value, "2\r\n"));
    size += 3;
    EXPECT_EQ(size, again.value->Size().value) << "the size after the write";
  }
  EXPECT_EQ("930301,1\r\n2\r\n2\r\n", rig().Get("SP500.ASC"));
  EXPECT_EQ((std::vector<std::string>{"SP500.ASC", "ro.asc"}), rig().Names());

  // The new file is made while the old one is there: they differ.
  auto replacement = fs().OpenReplacement(Path("SP500.ASC"));
  ASSERT_TRUE(replacement.ok());
  EXPECT_EQ(FileFault::kNone, WriteText(*replacement.value, "930302,1\r\n"));
  ASSERT_EQ(FileFault::kNone, replacement.value->Commit());
  replacement.value.reset();
  auto replaced = fs().OpenKnown(Path("SP500.ASC"), OpenMode::kReadWrite, *first);
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(fs().IdentityOf(Path("SP500.ASC")), replaced.value->Identity());
  EXPECT_NE(first, replaced.value->Identity());
  EXPECT_EQ(FileFault::kNone, WriteText(*replaced.value, "3\r\n"));
  replaced.value.reset();
  EXPECT_EQ("930302,1\r\n3\r\n", rig().Get("SP500.ASC"));

  ASSERT_EQ(FileFault::kNone, fs().Remove(Path("SP500.ASC")));
  auto made = fs().OpenKnown(Path("sp500.asc"), OpenMode::kReadWrite, *first);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(FileFault::kNone, WriteText(*made.value, "4\r\n"));
  made.value.reset();
  EXPECT_EQ((std::vector<std::string>{"ro.asc", "sp500.asc"}), rig().Names());
  EXPECT_EQ("4\r\n", rig().Get("sp500.asc"));

  rig().SetReadOnly("ro.asc", true);
  for (const OpenMode mode : kWriteModes) {
    SCOPED_TRACE(static_cast<int>(mode));
    EXPECT_EQ(FileFault::kAccessDenied, fs().OpenKnown(Path("RO.ASC"), mode, *read_only).fault);
  }
  EXPECT_EQ("930301,3\r\n", rig().Get("ro.asc"));
  rig().SetReadOnly("ro.asc", false);
}

// No implementation takes a byte below 32 into a name, in any operation:
// none reaches the disk, where a 0 would cut the name short.
TEST_P(FileSystemContractTest, ControlBytesAreBadNames) {
  const std::string kNames[] = {std::string("a\0b", 3), "a\x01.asc", "tab\t.asc", "\x1f"};
  for (const std::string& base : kNames) {
    const std::string name = Path(base);
    SCOPED_TRACE(testing::PrintToString(name));
    for (const OpenMode mode : {OpenMode::kRead, OpenMode::kCreate, OpenMode::kReadWrite}) {
      EXPECT_EQ(FileFault::kBadName, fs().Open(name, mode).fault);
      EXPECT_EQ(FileFault::kBadName,
                fs().OpenUnlessKnown(name, mode, [](const common::FileIdentity&) { return false; })
                    .fault);
    }
    EXPECT_EQ(FileFault::kBadName, fs().OpenReplacement(name).fault);
    EXPECT_EQ(FileFault::kBadName, fs().Remove(name));
    EXPECT_EQ(FileKind::kAbsent, fs().KindOf(name));
    EXPECT_EQ(std::nullopt, fs().IdentityOf(name));
    EXPECT_EQ(name, fs().Resolve(name));
  }
  EXPECT_TRUE(rig().Names().empty());
}

// The in-memory file system: one run's, without folders.
class FakeRig : public FileSystemRig {
 public:
  common::FileSystem& fs() override { return fs_; }
  std::unique_ptr<common::FileSystem> OtherRun() override { return nullptr; }
  bool HasFolders() const override { return false; }
  bool OthersWriteWhileRead() const override { return true; }
  std::string Path(std::string_view name) const override { return std::string(name); }
  void Put(std::string_view name, std::string_view bytes) override { fs_.SetFile(name, bytes); }
  std::optional<std::string> Get(std::string_view name) const override {
    return fs_.Contents(name);
  }
  std::vector<std::string> Names() const override { return fs_.Names(); }
  void Link(std::string_view existing, std::string_view name) override { fs_.Link(existing, name); }
  void SetReadOnly(std::string_view name, bool read_only) override {
    fs_.SetReadOnly(name, read_only);
  }
  void MakeFolder(std::string_view) override { ADD_FAILURE() << "no folders here"; }
  std::string Device() override {
    fs_.SetDevice("NUL");
    return "NUL";
  }

 private:
  FakeFileSystem fs_;
};

INSTANTIATE_TEST_SUITE_P(InMemory, FileSystemContractTest,
                         testing::Values(MakerOf<FakeRig>("Fake")), FileSystemRigName);

}  // namespace
}  // namespace testing_support

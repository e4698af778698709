// The texts of the faults, and the in-memory file system the other tests
// stand on.

#include "common/file_system.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "common/host.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

using common::FileFault;
using common::OpenMode;
using testing_support::FakeFileSystem;
using testing_support::ReadAll;
using testing_support::WriteText;

// Reads ask for 3 bytes at a time: the files here take several.
constexpr std::size_t kReadChunk = 3;

TEST(FoldNameCase, FoldsOnlyTheLettersAToZ) {
  // The neighbours of the letters ('@', '[', '`', '{') and code page 437
  // letters above 127 (0x8E is an upper-case A with diaeresis) stay.
  EXPECT_EQ("tr.asc", common::FoldNameCase("TR.ASC"));
  // '@' and '[' sit just outside 'A' to 'Z'. A range one too wide at either end would add 0x20 to
  // them and give '`' (0x40 to 0x60) or '{' (0x5B to 0x7B).
  EXPECT_EQ("az@[`{", common::FoldNameCase("AZ@[`{"));
  // The literals are split because a hex escape takes as many hex digits as follow it: joined up,
  // "\x8Eabc" would be a single escape and not four characters.
  EXPECT_EQ(
      "\x8e\x8E"
      "abc",
      common::FoldNameCase("\x8e\x8E"
                           "AbC"));
  EXPECT_EQ("", common::FoldNameCase(""));
}

TEST(FaultText, EveryFaultHasItsOwnText) {
  EXPECT_EQ("No such file or directory", common::FaultText(FileFault::kNotFound));
  EXPECT_EQ("No space left on device", common::FaultText(FileFault::kNoSpace));
  std::set<std::string_view> seen;
  // The loop stops at kIoError, so that enumerator has to keep the highest value; a fault numbered
  // above it would go unchecked.
  for (int f = 0; f <= static_cast<int>(FileFault::kIoError); ++f) {
    const std::string_view text = common::FaultText(static_cast<FileFault>(f));
    EXPECT_FALSE(text.empty());
    // insert() reports false in `second` when an equal text is already there. The set holds views,
    // not copies, so the texts have to stay valid for the whole loop.
    EXPECT_TRUE(seen.insert(text).second) << "text shared: " << text;
  }
}

TEST(FakeFileSystem, FindsNamesIgnoringCaseAndCreatesAsSpelled) {
  FakeFileSystem fs;
  fs.SetFile("tr.asc", "old");
  fs.SetFile("Tr.Asc", "exact");  // resolves to tr.asc: replaces it
  // The second SetFile changed the bytes but not the spelling: the name first given stays.
  EXPECT_EQ((std::vector<std::string>{"tr.asc"}), fs.Names());
  EXPECT_EQ("exact", fs.Contents("TR.ASC"));

  auto created = fs.Open("ABC.ASC", OpenMode::kCreate);
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(FileFault::kNone, WriteText(*created.value, "1,2\r\n"));
  EXPECT_EQ(FileFault::kNone, created.value->Close());
  EXPECT_EQ("1,2\r\n", fs.Contents("abc.asc"));
  // Resolve gives the stored spelling when a file matches, and hands back the name as asked when
  // none does.
  EXPECT_EQ("tr.asc", fs.Resolve("TR.ASC"));
  EXPECT_EQ("New.Asc", fs.Resolve("New.Asc"));
  // ABC.ASC was made after tr.asc yet is listed first, so the list is not in order of creation.
  EXPECT_EQ((std::vector<std::string>{"ABC.ASC", "tr.asc"}), fs.Names());
  // Close() by itself lowers the count; `created` still holds the closed handle here.
  EXPECT_EQ(0, fs.open_files());
}

TEST(FakeFileSystem, ACaseMatchOpensTheExistingFile) {
  FakeFileSystem fs;
  fs.SetFile("abc.asc", "lower");
  auto made = fs.Open("ABC.ASC", OpenMode::kReadWrite);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ((std::vector<std::string>{"abc.asc"}), fs.Names());
  // Destroying a handle without Close() also releases the file, which the count of 0 below shows.
  made.value.reset();
  EXPECT_EQ(0, fs.open_files());
}

TEST(FakeFileSystem, OpenModesKeepCreateOrEmpty) {
  FakeFileSystem fs;
  fs.SetFile("a.asc", "abc");
  EXPECT_EQ(FileFault::kNotFound, fs.Open("missing", OpenMode::kRead).fault);

  auto rw = fs.Open("A.ASC", OpenMode::kReadWrite);
  ASSERT_TRUE(rw.ok());
  EXPECT_EQ(3u, rw.value->Size().value);
  EXPECT_EQ(FileFault::kNone, rw.value->Seek(1));
  // "abc" is cut to "a" with the position at the new end, so the write of "XY" gives "aXY".
  EXPECT_EQ(FileFault::kNone, rw.value->Truncate(1));
  EXPECT_EQ(FileFault::kNone, WriteText(*rw.value, "XY"));
  rw.value->Close();
  EXPECT_EQ("aXY", fs.Contents("a.asc"));

  // A file open for reading is neither emptied nor appended to, under any
  // of its names.
  fs.Link("a.asc", "link.asc");
  auto reader = fs.Open("a.asc", OpenMode::kRead);
  ASSERT_TRUE(reader.ok());
  // LINK.ASC resolves to link.asc, which shares its file with a.asc. The lock belongs to the file
  // and not to the name, so the reader on a.asc blocks this one as well.
  EXPECT_EQ(FileFault::kLocked, fs.Open("LINK.ASC", OpenMode::kCreate).fault);
  EXPECT_EQ(FileFault::kLocked, fs.Open("a.asc", OpenMode::kReadWrite).fault);
  EXPECT_EQ("aXY", ReadAll(*reader.value, kReadChunk));
  reader.value->Close();
  // With the reader closed the same create goes through, and it empties the shared file, so both
  // names read as empty.
  auto emptied = fs.Open("a.asc", OpenMode::kCreate);
  ASSERT_TRUE(emptied.ok());
  emptied.value->Close();
  EXPECT_EQ("", fs.Contents("a.asc"));
  EXPECT_EQ("", fs.Contents("link.asc"));
  // The log shows names as resolved (A.ASC appears as a.asc) and puts a number after the arrow
  // when a call fails: 1 for kNotFound, 4 for kLocked. Renumbering FileFault would change these
  // strings. Reads, writes, seeks and truncations leave no entry.
  EXPECT_EQ((std::vector<std::string>{"open-read missing -> 1", "open-readwrite a.asc",
                                      "close a.asc", "open-read a.asc", "create link.asc -> 4",
                                      "open-readwrite a.asc -> 4", "close a.asc", "create a.asc",
                                      "close a.asc"}),
            fs.calls());
}

TEST(FakeFileSystem, AReplacementTakesThePlaceOfTheFileOnCommit) {
  FakeFileSystem fs;
  fs.SetFile("tr.asc", "old");
  auto reader = fs.Open("tr.asc", OpenMode::kRead);
  // A replacement may be opened while a reader holds the file, unlike kCreate and kReadWrite,
  // because the file itself stays untouched until Commit().
  auto dropped = fs.OpenReplacement("TR.ASC");
  ASSERT_TRUE(dropped.ok());
  EXPECT_EQ(FileFault::kNone, WriteText(*dropped.value, "cut"));
  // Closing without Commit() throws the written bytes away.
  dropped.value->Close();
  EXPECT_EQ("old", fs.Contents("tr.asc"));

  auto copy = fs.OpenReplacement("TR.ASC");
  EXPECT_EQ(FileFault::kNone, WriteText(*copy.value, "new!"));
  EXPECT_EQ("old", fs.Contents("tr.asc"));
  // ReplacedSize is the size of the file about to be replaced, 3 for "old", and not that of the 4
  // bytes written so far. A handle that replaces nothing gives 0.
  EXPECT_EQ(3u, copy.value->ReplacedSize().value);
  EXPECT_EQ(0u, reader.value->ReplacedSize().value);
  // A fault set for removing a name also stops a Commit() over it.
  fs.FailRemove("tr.asc", FileFault::kAccessDenied);
  EXPECT_EQ(FileFault::kAccessDenied, copy.value->Commit());
  EXPECT_EQ("old", fs.Contents("tr.asc"));
  fs.FailRemove("tr.asc", FileFault::kNone);
  // A failed Commit() loses nothing: the old file stays, the handle keeps its bytes, and the same
  // call can be repeated once the fault is cleared with kNone.
  EXPECT_EQ(FileFault::kNone, copy.value->Commit());
  copy.value->Close();
  EXPECT_EQ("new!", fs.Contents("tr.asc"));
  EXPECT_EQ("old", ReadAll(*reader.value, kReadChunk));  // the old bytes stay readable
  // OpenReplacement obeys the fault set for kCreate; there is no separate mode for it.
  fs.FailOpen("tr.asc", OpenMode::kCreate, FileFault::kNoSpace);
  EXPECT_EQ(FileFault::kNoSpace, fs.OpenReplacement("tr.asc").fault);
  EXPECT_EQ((std::vector<std::string>{"tr.asc"}), fs.Names());
  // The reader has no close entry because it is still open when the log is compared. The dropped
  // replacement and the committed one both log a plain close; the commit entry is what tells them
  // apart.
  EXPECT_EQ((std::vector<std::string>{"open-read tr.asc", "replace tr.asc", "close tr.asc",
                                      "replace tr.asc", "commit tr.asc -> 3", "commit tr.asc",
                                      "close tr.asc", "replace tr.asc -> 6"}),
            fs.calls());
}

TEST(FakeFileSystem, FailsOpenRemoveAndCloseOnRequest) {
  FakeFileSystem fs;
  fs.SetFile("TR.ASC", "x");
  fs.FailOpen("tr1.asc", OpenMode::kCreate, FileFault::kDirectoryFull);
  fs.FailRemove("tr.asc", FileFault::kAccessDenied);
  fs.FailClose("out", FileFault::kIoError);

  EXPECT_EQ(FileFault::kDirectoryFull, fs.Open("TR1.ASC", OpenMode::kCreate).fault);
  // An injected fault belongs to one name and one mode. kReadWrite therefore succeeds here and
  // makes the missing file, which the Remove of tr1.asc below relies on. The temporary handle is
  // released at the end of the statement.
  EXPECT_TRUE(fs.Open("TR1.ASC", OpenMode::kReadWrite).ok());  // other mode
  EXPECT_EQ(FileFault::kAccessDenied, fs.Remove("TR.ASC"));
  EXPECT_TRUE(fs.Exists("tr.asc"));
  EXPECT_EQ(FileFault::kNotFound, fs.Remove("nothing"));
  EXPECT_EQ(FileFault::kNone, fs.Remove("tr1.asc"));
  EXPECT_FALSE(fs.Exists("TR1.ASC"));

  auto out = fs.Open("out", OpenMode::kCreate);
  ASSERT_TRUE(out.ok());
  // A Close() that reports a fault still releases the file, so the count returns to 0 and the
  // caller has nothing left to close.
  EXPECT_EQ(FileFault::kIoError, out.value->Close());
  EXPECT_EQ(0, fs.open_files());
}

TEST(FakeFileSystem, DiskFullWritesWhatFitsThenFails) {
  FakeFileSystem fs;
  fs.FailWritesAfter(5);  // across all files
  auto a = fs.Open("a", OpenMode::kCreate);
  auto b = fs.Open("b", OpenMode::kCreate);
  // The budget is shared: "123" takes 3 of the 5 bytes, "4567" gets "45" in before kNoSpace, and
  // "8" finds nothing left. bytes_written counts the bytes stored, not those asked for.
  EXPECT_EQ(FileFault::kNone, WriteText(*a.value, "123"));
  EXPECT_EQ(FileFault::kNoSpace, WriteText(*b.value, "4567"));
  EXPECT_EQ(FileFault::kNoSpace, WriteText(*a.value, "8"));
  EXPECT_EQ("123", fs.Contents("a"));
  EXPECT_EQ("45", fs.Contents("b"));
  EXPECT_EQ(5u, fs.bytes_written());
}

TEST(FakeFileSystem, OneFileCanFillAlone) {
  FakeFileSystem fs;
  // The limit is set before the file exists and is matched ignoring case. It counts bytes of this
  // file alone, so the 6 bytes for "other" go through.
  fs.FailWritesAfter("TR1.ASC", 2, FileFault::kWriteFault);
  auto a = fs.Open("tr1.asc", OpenMode::kCreate);
  auto b = fs.Open("other", OpenMode::kCreate);
  EXPECT_EQ(FileFault::kWriteFault, WriteText(*a.value, "abc"));
  EXPECT_EQ(FileFault::kNone, WriteText(*b.value, "abcdef"));
  EXPECT_EQ("ab", fs.Contents("tr1.asc"));
  EXPECT_EQ("abcdef", fs.Contents("other"));
}

TEST(FakeFileSystem, ReadFaultAfterAnOffset) {
  FakeFileSystem fs;
  fs.SetFile("data.out", "abcdefgh");
  fs.FailReadsAfter("DATA.OUT", 4, FileFault::kMediaError);
  auto in = fs.Open("data.out", OpenMode::kRead);
  std::byte buffer[16];
  auto first = in.value->Read(buffer);
  // The read that reaches the limit succeeds with the 4 bytes before it, though 16 were asked for
  // and the file holds 8. The fault comes with the next read, so a short count alone does not mean
  // the end of the file.
  EXPECT_EQ(4u, first.value);
  EXPECT_TRUE(first.ok());
  EXPECT_EQ(FileFault::kMediaError, in.value->Read(buffer).fault);
  EXPECT_EQ(0, std::memcmp(buffer, "abcd", 4));
}

TEST(FakeFileSystem, AHandleKeepsItsBytesAfterRemove) {
  FakeFileSystem fs;
  fs.SetFile("x", "kept");
  auto in = fs.Open("x", OpenMode::kRead);
  EXPECT_EQ(FileFault::kNone, fs.Remove("x"));
  EXPECT_EQ("kept", ReadAll(*in.value, kReadChunk));
  // OpenNames goes by open handles, so it still lists "x" after the name is gone from the
  // directory.
  EXPECT_EQ((std::vector<std::string>{"x"}), fs.OpenNames());
}

TEST(FakeFileSystem, MisuseIsATestFailure) {
  FakeFileSystem fs;
  fs.SetFile("in", "abc");
  auto in = fs.Open("in", OpenMode::kRead);
  // EXPECT_NONFATAL_FAILURE passes when the statement raises exactly one non-fatal failure
  // containing the given text, so the fake has to report misuse with an EXPECT or ADD_FAILURE, not
  // just return a fault.
  EXPECT_NONFATAL_FAILURE(WriteText(*in.value, "x"), "opened only for reading");
  in.value->Close();
  std::byte buffer[4];
  EXPECT_NONFATAL_FAILURE(in.value->Read(buffer), "after close");
  EXPECT_EQ("abc", fs.Contents("in"));
}

TEST(MemoryFile, ReadsWritesAndSeeksLikeAFile) {
  testing_support::MemoryFile file("hello");
  // Offset 5 is the end of "hello", so the write extends the file to 7 bytes instead of
  // overwriting.
  EXPECT_EQ(FileFault::kNone, file.Seek(5));
  EXPECT_EQ(FileFault::kNone, WriteText(file, "\r\n"));
  EXPECT_EQ(FileFault::kNone, file.Seek(0));
  EXPECT_EQ("hello\r\n", ReadAll(file, kReadChunk));
  EXPECT_EQ(FileFault::kNone, file.Truncate(4));
  EXPECT_EQ("hell", file.contents());
}

// Copies the code units one by one without converting them: char8_t text does not turn into a
// std::string by itself.
std::string Bytes(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// The names of the files of `dir` as the host shows them, in UTF-8.
std::set<std::string> HostNames(const testing_support::TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(Bytes(entry.path().filename().u8string()));
  }
  return names;
}

// The ASSERT ends this helper but not the test that called it. It also requires the function to
// return void.
void PutHostFile(const testing_support::TempDir& dir, std::u8string_view name,
                 std::string_view bytes) {
  std::ofstream out(dir.path() / std::filesystem::path(name), std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good());
}

// The code page 437 name `name` in `dir`. Not `dir / name`: a path made of
// the name would take its bytes in the host's narrow code page.
std::string In(const testing_support::TempDir& dir, std::string_view name) {
  // The / binds before the +, so the name is appended as raw bytes to the directory's string.
  return dir / "" + std::string(name);
}

// A file that is missing or can't be opened gives an empty string, the same as an empty file.
std::string HostFile(const testing_support::TempDir& dir, std::u8string_view name) {
  std::ifstream in(dir.path() / std::filesystem::path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Code page 437 names on the host's disk: bytes 128 to 255 as their glyphs,
// 127 as the character 127; a file the user has under the host's spelling
// is the one opened, whatever the case of its A to Z.
TEST(FileSystemNames, TheHostSpellsNamesInItsCharacters) {
  testing_support::TempDir dir;
  const std::unique_ptr<common::FileSystem> fs = common::OpenHostFileSystem();
  ASSERT_TRUE(fs->Open(In(dir, "\x82T\xDB.ASC"), OpenMode::kCreate).ok());
  ASSERT_TRUE(fs->Open(In(dir, "A\x7F\xB0.ASC"), OpenMode::kCreate).ok());
  EXPECT_EQ((std::set<std::string>{Bytes(u8"\u00e9T\u2588.ASC"), Bytes(u8"A\x7F\u2591.ASC")}),
            HostNames(dir));
}

TEST(FileSystemNames, AFileUnderTheHostsSpellingIsFound) {
  testing_support::TempDir dir;
  const std::unique_ptr<common::FileSystem> fs = common::OpenHostFileSystem();
  PutHostFile(dir, u8"\u00c7t\u2588.asc", "old\r\n");  // C cedilla is 0x80
  PutHostFile(dir, u8"\u2302.ASC", "house");           // the glyph, not byte 127

  // Only the T takes the case of the file on disk; byte 0x80 is no letter from A to Z and has to
  // match as it is.
  EXPECT_EQ(In(dir, "\x80t\xDB.asc"), fs->Resolve(In(dir, "\x80T\xDB.ASC")));
  EXPECT_EQ(common::FileKind::kOrdinary, fs->KindOf(In(dir, "\x80T\xDB.Asc")));
  auto file = fs->Open(In(dir, "\x80T\xDB.ASC"), OpenMode::kReadWrite);
  ASSERT_TRUE(file.ok());
  // The identity is asked for under another spelling than the one opened, and must still name the
  // same file.
  const std::optional<common::FileIdentity> identity = fs->IdentityOf(In(dir, "\x80t\xDB.ASC"));
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity, file.value->Identity());
  ASSERT_EQ(FileFault::kNone, WriteText(*file.value, "new\r\n"));
  // Releases the handle first, so that the bytes are on disk when HostFile reads them. The write
  // went to the end without a Seek, as kReadWrite starts there.
  file.value.reset();
  EXPECT_EQ("old\r\nnew\r\n", HostFile(dir, u8"\u00c7t\u2588.asc"));
  EXPECT_EQ(common::FileKind::kAbsent, fs->KindOf(In(dir, "\x7F.ASC")));
  EXPECT_EQ(FileFault::kNotFound, fs->Open(In(dir, "\x7F.ASC"), OpenMode::kRead).fault);

  EXPECT_EQ(FileFault::kNone, fs->Remove(In(dir, "\x80T\xDB.ASC")));
  EXPECT_EQ(std::set<std::string>{Bytes(u8"\u2302.ASC")}, HostNames(dir));
}

}  // namespace

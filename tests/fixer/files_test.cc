// Files 1 and 2 of fixer over the in-memory file system.

#include "fixer/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixer/output_cache.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fixer_rig.h"

namespace {

using common::FileFault;
using common::OpenMode;
using fixer::ErrorCode;
using fixer::FatalError;
using fixer::Files;
using testing_support::FakeFileSystem;
using testing_support::RunAndCatch;

// Drives Files against a fake file system held in memory and checks three things: the bytes that
// end up in the files, the error code a failure raises, and that no file stays open. A test that
// needs a fault schedules it on the fake first, then makes the Files call, mostly through
// RunAndCatch, which hands back the code to compare. Output sits in a buffer until it is full or
// the file is closed, so many write failures surface in the closing call rather than in Write.
constexpr char kSub = '\x1a';

// Every byte the reader hands over, as the readers of records take them:
// what is buffered, then the next refill.
std::string ReadAll(fixer::InputFile& in) {
  std::string out;
  for (auto bytes = in.Buffered(); !bytes.empty(); bytes = in.Buffered()) {
    out.append(bytes.begin(), bytes.end());
    in.Skip(bytes.size());
  }
  return out;
}

class FilesTest : public testing::Test {
 protected:
  FakeFileSystem fs_;
  // Must be declared after fs_: members are built in order, and this one is constructed from fs_
  // and destroyed before it.
  Files files_{fs_};
};

TEST_F(FilesTest, InputHandsOverEveryByteAcrossBufferRefills) {
  // Longer than one buffer, with the mark and code page 437 bytes inside:
  // the readers, not the file, stop at byte 26.
  std::string data(200000, 'a');
  // The mark is the last byte of the first 65536 and the next byte opens the following block, so a
  // slip at the refill shows up in the comparison.
  data[65535] = kSub;
  data[65536] = '\xdb';
  // As a sign-extended char, 0xff would be -1, and ReadAll would return 199999 bytes instead of
  // 200000.
  data[199999] = '\xff';
  fs_.SetFile("DATA.OUT", data);
  files_.OpenInput("data.out");
  ASSERT_TRUE(files_.input_open());
  EXPECT_EQ('a', files_.input().Peek());
  EXPECT_EQ(data, ReadAll(files_.input()));
  EXPECT_EQ(-1, files_.input().Peek());
  files_.CloseAll();
  EXPECT_FALSE(files_.input_open());
  EXPECT_EQ(0, fs_.open_files());
}

TEST_F(FilesTest, AReadFaultRaisesItsCodeFromTheCallersLine) {
  fs_.SetFile("data.out", std::string(70000, 'x'));
  fs_.FailReadsAfter("data.out", 65536, FileFault::kMediaError);
  files_.OpenInput("data.out");
  fixer::InputFile& in = files_.input();
  for (int i = 0; i < 65536; ++i) {
    ASSERT_EQ('x', in.Peek());
    in.Skip(1);
  }
  std::uint32_t line = 0;
  try {
    line = __LINE__ + 1;
    in.Peek();
    FAIL() << "no fault raised";
  } catch (const FatalError& error) {
    EXPECT_EQ(ErrorCode::kDiskMediaError, error.code());
    EXPECT_EQ("files_test.cc", error.place().base_name());
    EXPECT_EQ(line, error.place().line());
  }
}

TEST_F(FilesTest, OpenFaultsRaiseTheirCodes) {
  fs_.SetFile("locked.asc", "");
  fs_.FailOpen("locked.asc", OpenMode::kReadWrite, FileFault::kLocked);
  fs_.FailOpen("full.asc", OpenMode::kCreate, FileFault::kDirectoryFull);
  // One fault gives two codes, depending on the mode: too many open files is kTooManyFiles when
  // creating but kPathFileAccessError when appending.
  fs_.FailOpen("h1.asc", OpenMode::kCreate, FileFault::kTooManyOpen);
  fs_.FailOpen("h2.asc", OpenMode::kReadWrite, FileFault::kTooManyOpen);
  fs_.FailOpen("ro.asc", OpenMode::kCreate, FileFault::kAccessDenied);
  fs_.FailOpen("d/x.asc", OpenMode::kReadWrite, FileFault::kPathNotFound);
  EXPECT_EQ(ErrorCode::kFileNotFound, RunAndCatch([&] { files_.OpenInput("data.out"); }));
  EXPECT_EQ(ErrorCode::kPermissionDenied, RunAndCatch([&] { files_.AppendOutput("LOCKED.ASC"); }));
  EXPECT_EQ(ErrorCode::kTooManyFiles, RunAndCatch([&] { files_.CreateOutput("full.asc"); }));
  EXPECT_EQ(ErrorCode::kTooManyFiles, RunAndCatch([&] { files_.CreateOutput("h1.asc"); }));
  EXPECT_EQ(ErrorCode::kPathFileAccessError, RunAndCatch([&] { files_.AppendOutput("h2.asc"); }));
  EXPECT_EQ(ErrorCode::kPathFileAccessError, RunAndCatch([&] { files_.CreateOutput("ro.asc"); }));
  EXPECT_EQ(ErrorCode::kPathNotFound, RunAndCatch([&] { files_.AppendOutput("d/x.asc"); }));
  EXPECT_FALSE(files_.input_open());
  EXPECT_FALSE(files_.output_open());
  EXPECT_EQ(0, fs_.open_files());
}

TEST_F(FilesTest, AFileNotOpenIsBadFileNameOrNumber) {
  EXPECT_EQ(ErrorCode::kBadFileNameOrNumber, RunAndCatch([&] { files_.output(); }));
  EXPECT_EQ(ErrorCode::kBadFileNameOrNumber, RunAndCatch([&] { files_.input(); }));
  // Closing what is not open does nothing.
  files_.CloseAll();
  EXPECT_TRUE(files_.CloseAllForReport().empty());
  // Not even a close may reach the file system when nothing is open.
  EXPECT_TRUE(fs_.calls().empty());
}

TEST_F(FilesTest, OutputIsBufferedAndWrittenOutInWholeWrites) {
  files_.CreateOutput("abc.asc");
  files_.output().Write("1,2\r\n");
  EXPECT_EQ("", fs_.Contents("abc.asc"));  // still in the buffer
  // Lines that fill the buffer: whatever has reached the file ends with a
  // whole line, never a part of one.
  const std::string line = "930301,101.5,.25,-3,1234567,1.234568E+07,.0001\r\n";
  std::string all = "1,2\r\n";
  while (fs_.Contents("abc.asc")->empty()) {
    files_.output().Write(line);
    all += line;
  }
  const std::string on_disk = *fs_.Contents("abc.asc");
  EXPECT_LE(on_disk.size(), 65536u);
  EXPECT_EQ(all.substr(0, on_disk.size()), on_disk);
  // The 5 is the length of "1,2\r\n" and a line is 48 bytes, so the largest size that passes both
  // checks is 5 + 1365 * 48 = 65525.
  EXPECT_EQ(0u, (on_disk.size() - 5) % line.size());
  // A write larger than the buffer goes out by itself, after what was held.
  const std::string block(70000, 'z');
  files_.output().Write(block);
  // Checked before any close: the held lines and the block must both be in the file already, in
  // the order written.
  EXPECT_EQ(all + block, fs_.Contents("abc.asc"));
  files_.output().Write("end\r\n");
  files_.CloseOutput();
  EXPECT_EQ(all + block + "end\r\n", fs_.Contents("ABC.ASC"));
  EXPECT_EQ(0, fs_.open_files());
}

TEST_F(FilesTest, CreateEmptiesAnExistingFileUnderItsOwnSpelling) {
  fs_.SetFile("abc.asc", "old lines\r\n");
  files_.CreateOutput("ABC.ASC");
  files_.output().Write("new\r\n");
  files_.CloseAll();
  EXPECT_EQ((std::vector<std::string>{"abc.asc"}), fs_.Names());
  EXPECT_EQ("new\r\n", fs_.Contents("abc.asc"));
}

TEST_F(FilesTest, OpeningFileTwoAgainClosesTheOldOneFirst) {
  files_.CreateOutput("ABC.ASC");
  files_.output().Write("a\r\n");
  files_.AppendOutput("DEF.ASC");
  EXPECT_EQ("a\r\n", fs_.Contents("ABC.ASC"));
  EXPECT_EQ((std::vector<std::string>{"DEF.ASC"}), fs_.OpenNames());
  files_.CloseAll();
}

TEST_F(FilesTest, AShortWriteIsDiskFullAndTheFileIsClosedAllTheSame) {
  files_.CreateOutput("abc.asc");
  files_.output().Write("0123456789abcdefghij");
  // Ten of the 20 held bytes still fit. The file must nevertheless end up empty, so the partial
  // write has to be taken back.
  fs_.FailWritesAfter(10);
  EXPECT_EQ(ErrorCode::kDiskFull, RunAndCatch([&] { files_.CloseAll(); }));
  EXPECT_EQ("", fs_.Contents("abc.asc"));  // no part of a line stays
  EXPECT_FALSE(files_.output_open());
  EXPECT_EQ(0, fs_.open_files());
}

TEST_F(FilesTest, AFullBufferThatCannotBeWrittenIsDroppedNotWrittenTwice) {
  files_.CreateOutput("abc.asc");
  fs_.FailWritesAfter(0, FileFault::kWriteFault);
  EXPECT_EQ(ErrorCode::kDeviceFault,
            RunAndCatch([&] { files_.output().Write(std::string(65536, 'q')); }));
  // The report's closing finds nothing left to write.
  EXPECT_TRUE(files_.CloseAllForReport().empty());
  EXPECT_EQ(0, fs_.open_files());
}

TEST_F(FilesTest, AFailedCloseRaisesItsCode) {
  fs_.FailClose("abc.asc", FileFault::kIoError);
  files_.CreateOutput("abc.asc");
  files_.output().Write("x");
  // The write itself succeeds, so "x" stays in the file; only the close fails, and the file still
  // counts as closed.
  EXPECT_EQ(ErrorCode::kDeviceIoError, RunAndCatch([&] { files_.CloseAll(); }));
  EXPECT_EQ("x", fs_.Contents("abc.asc"));
  EXPECT_EQ(0, fs_.open_files());
}

TEST_F(FilesTest, ClosingForTheReportWritesOutAndCollectsFailures) {
  fs_.SetFile("data.out", "x");
  files_.OpenInput("data.out");
  files_.CreateOutput("abc.asc");
  files_.output().Write("930301,1\r\n");
  EXPECT_TRUE(files_.CloseAllForReport().empty());
  EXPECT_EQ("930301,1\r\n", fs_.Contents("abc.asc"));
  EXPECT_EQ(0, fs_.open_files());

  files_.OpenInput("data.out");
  files_.CreateOutput("def.asc");
  files_.output().Write("930301,1\r\n");
  fs_.FailWritesAfter(4);
  // Failures come back as a list instead of being thrown, so one failed write does not keep the
  // input from being closed too.
  EXPECT_EQ((std::vector<ErrorCode>{ErrorCode::kDiskFull}), files_.CloseAllForReport());
  EXPECT_EQ("", fs_.Contents("def.asc"));
  EXPECT_FALSE(files_.input_open());
  EXPECT_FALSE(files_.output_open());
  EXPECT_EQ(0, fs_.open_files());
}

TEST_F(FilesTest, AppendingStartsAtTheMarkOrTheEndOnANewLine) {
  const std::string x128(128, 'x');
  const std::string big = std::string(3 * fixer::kFileBufferSize, 'y') + "\r\n";
  const struct {
    const char* name;
    std::string before;
    std::string after;  // once "NEW\r\n" is appended
  } kCases[] = {
      {"empty file", "", "NEW\r\n"},
      {"ends with CR LF", "a\r\n", "a\r\nNEW\r\n"},
      {"ends with LF", "a\n", "a\nNEW\r\n"},
      {"ends with CR", "a\r", "a\rNEW\r\n"},
      {"last line without a line end", "a", "a\r\nNEW\r\n"},
      {"mark after the line end", "a\r\n\x1a", "a\r\nNEW\r\n"},
      {"mark alone", "\x1a", "NEW\r\n"},
      {"bytes after the mark are cut",
       "a\r\n\x1a"
       "b\r\n",
       "a\r\nNEW\r\n"},
      {"mark inside a line", "ab\x1a\r\n", "ab\r\nNEW\r\n"},
      {"the first of two marks", "a\r\n\x1a\x1a", "a\r\nNEW\r\n"},
      {"mark first of the last 128", "a\r\n\x1a" + x128.substr(1), "a\r\nNEW\r\n"},
      {"mark first of the last 128, kept data open", "a\x1a" + x128.substr(1), "a\r\nNEW\r\n"},
      {"mark in the last 128 of a file of many blocks", big + "a\r\n\x1a" + x128.substr(4),
       big + "a\r\nNEW\r\n"},
      {"code page 437 bytes kept", "\xc9\xcd\r\n", "\xc9\xcd\r\nNEW\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    Files files(fs);
    fs.SetFile("abc.asc", c.before);
    files.AppendOutput("ABC.ASC");
    files.output().Write("NEW\r\n");
    files.CloseAll();
    EXPECT_EQ(c.after, fs.Contents("abc.asc"));
    EXPECT_EQ((std::vector<std::string>{"abc.asc"}), fs.Names());
  }
}

// The data of a file ends at its first byte 26 for every reader (choice 5,
// quarlen): one before the last 128 bytes leaves lines behind it that new
// lines would join unseen, and cutting there would lose them. Such a file
// is refused and stays as it was. Before, the new lines went to the end,
// behind the mark.
TEST_F(FilesTest, AppendingRefusesAFileWhoseDataEndsAtAnEarlierMark) {
  const std::string lines = "930301,1,2,3,4,5,6\r\n930302,1,2,3,4,5,6\r\n930303,1,2,3,4,5,6\r\n";
  const std::string later = lines + lines + lines;  // 180 bytes
  const struct {
    const char* name;
    std::string before;
  } kCases[] = {
      {"three lines, a mark, six more (two files joined)", lines + kSub + later + "x\r\n"},
      {"mark one byte before the last 128", "a" + std::string(1, kSub) + std::string(128, 'x')},
      {"an earlier mark before one in the last 128", lines + kSub + later + kSub + "\r\n"},
      {"mark in the second block of a large file", std::string(fixer::kFileBufferSize + 10, 'y') +
                                                       kSub +
                                                       std::string(fixer::kFileBufferSize, 'z')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    Files files(fs);
    fs.SetFile("abc.asc", c.before);
    EXPECT_EQ(ErrorCode::kPathFileAccessError, RunAndCatch([&] { files.AppendOutput("ABC.ASC"); }));
    EXPECT_FALSE(files.output_open());
    EXPECT_EQ(0, fs.open_files());
    EXPECT_EQ(0u, fs.bytes_written());
    EXPECT_TRUE(fs.Contents("abc.asc") == c.before);
  }
}

TEST_F(FilesTest, AppendingToAMissingFileCreatesItAsSpelled) {
  files_.AppendOutput("ABC.ASC");
  files_.output().Write("1\r\n");
  files_.CloseAll();
  EXPECT_EQ((std::vector<std::string>{"ABC.ASC"}), fs_.Names());
  EXPECT_EQ("1\r\n", fs_.Contents("ABC.ASC"));
}

// A file the run made and closed, whose lines waited while it was closed,
// is opened again for them at its true end: at once when it is as the run
// left it (its end is not read), else by the appending rule, after what
// another program wrote and behind a mark cut as ever.
TEST_F(FilesTest, AFileReopenedForKeptLinesIsAppendedToAtItsTrueEnd) {
  const struct {
    const char* name;
    const char* behind_our_back;  // appended by another program; null: none
    std::string want;
  } kCases[] = {
      {"as the run left it", nullptr, "1\r\n2\r\n"},
      {"grown by another program", "x\r\n", "1\r\nx\r\n2\r\n"},
      {"grown inside a line", "x", "1\r\nx\r\n2\r\n"},
      {"grown with a mark in its tail", "y\r\n\x1aold", "1\r\ny\r\n2\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    Files files(fs);
    files.kept_outputs().SetBounds(0, 1 << 20);
    files.CreateOutput("A.ASC");
    files.output().Write("1\r\n");
    files.CloseOutputOf(0);
    files.ResumeOutput(0, "A.ASC", {});
    files.output().Write("2\r\n");
    files.KeepOutput(0);
    EXPECT_EQ(fs.open_files(), 0) << "its lines wait without the file";
    if (c.behind_our_back != nullptr) {
      fs.SetFile("A.ASC", *fs.Contents("A.ASC") + c.behind_our_back);
    } else {
      // Any read of it fails: the run's own file needs none.
      fs.FailReadsAfter("A.ASC", 0, FileFault::kMediaError);
    }
    files.CloseAll();
    EXPECT_EQ(fs.Contents("A.ASC"), c.want);
  }
}

// Lines are kept without their file only for names that fit in the kept
// file itself (a symbol file name); a longer name is opened at once, past
// the count of open files, and its lines reach that file and no other.
TEST_F(FilesTest, ALongNameIsOpenedForItsLinesRatherThanKeptClosed) {
  for (const std::string name : {"ABCDEF.ASC", "ABCDEFGH.ASC"}) {
    SCOPED_TRACE(name);
    FakeFileSystem fs;
    Files files(fs);
    files.kept_outputs().SetBounds(0, 1 << 20);
    files.CreateOutput(name);
    files.output().Write("1\r\n");
    files.CloseOutputOf(0);
    files.ResumeOutput(0, name, {});
    EXPECT_EQ(fs.open_files(), name.size() > fixer::OutputFile::kMostReopenedNameBytes ? 1 : 0);
    files.output().Write("2\r\n");
    files.KeepOutput(0);
    files.CloseAll();
    EXPECT_EQ(fs.Contents(name), "1\r\n2\r\n");
    EXPECT_EQ(fs.open_files(), 0);
  }
}

}  // namespace

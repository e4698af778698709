// Menu choice 5 over an in-memory file system and a console double: the
// echo, the two passes, the names, and what each failure leaves on disk.

#include "fixer/bond_fix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/host.h"
#include "fixer/symbol_split.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fixer_rig.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/screen_rows.h"
#include "tests/support/temp_dir.h"

namespace fixer {
namespace {

using common::FileFault;
using common::OpenMode;
using testing_support::ContextRig;
using testing_support::ExpectRows;
using testing_support::FakeConsole;
using testing_support::FakeFileSystem;
using testing_support::FixerRig;

#define CRLF "\r\n"

constexpr const char* kNoCommand = "the bond price fix runs no command";

// The rig of choice 5, the console's output redirected.
struct BondRig : FixerRig {
  BondRig() : FixerRig(FakeConsole(), kNoCommand) { console.set_output_redirected(true); }
};

// Choice 5 over `fs` (the console's output redirected); a failure ends
// through the report, as main ends it. The code raised, if any.
std::optional<ErrorCode> RunOn(common::FileSystem& fs) {
  ContextRig rig(fs, FakeConsole(), kNoCommand);
  rig.console.set_output_redirected(true);
  return rig.RunToReport(BondFix);
}

class BondFixTest : public ::testing::Test {
 protected:
  BondFixTest() {
    // The menu's colours, which the clear keeps.
    console_.screen().SetColors(15, 5, 1);
  }

  // Runs choice 5; a failure ends as main ends it, through the report.
  std::optional<ErrorCode> Run() {
    const std::optional<ErrorCode> code = rig_.RunToReport(BondFix);
    EXPECT_EQ(0, fs_.open_files());
    return code;
  }

  const common::Screen& screen() { return console_.screen(); }

  BondRig rig_;
  FakeFileSystem& fs_ = rig_.files;
  FakeConsole& console_ = rig_.console;
};

TEST_F(BondFixTest, EchoLineByColumnsAndBothFiles) {
  fs_.SetFile("tr.asc", "940103,98.5,99.25,98,99,1.50,12345678" CRLF
                        "-12345678,98.5,101.25,-0.5,-32768.5,0,0" CRLF);
  EXPECT_EQ(std::nullopt, Run());
  ExpectRows(screen(), 1,
             {
                 // A blank, 940103, a blank; six blanks to column 15; four
                 // fields.
                 " 940103       "
                 " 98.16 99.08 98.00 99.00",
                 // Column 1 takes 14 columns in screen form: the fields
                 // start at 29; six character fields touch.
                 "-1.234568E+07               "
                 " 98.16101.08 -0.16%-32768.16",
                 "",
             });
  EXPECT_EQ(3, screen().row());
  EXPECT_EQ(1, screen().column());
  EXPECT_EQ((common::Cell{' ', 15, 5}), screen().at(25, 80));
  EXPECT_EQ((common::Cell{'9', 15, 5}), screen().at(1, 2));
  // Columns 1, 6 and 7 are carried over in file form.
  const std::string converted = "940103,98.16,99.08,98,99,1.5,1.234568E+07" CRLF
                                "-1.234568E+07,98.16,101.08,-.16,-32768.16,0,0" CRLF;
  EXPECT_EQ(converted, fs_.Contents("tr.asc"));
  EXPECT_EQ(converted, fs_.Contents("tr1.asc"));
  EXPECT_EQ((std::vector<std::string>{"tr.asc", "tr1.asc"}), fs_.Names());
  // The copy-back goes through the names in capitals, onto the same files;
  // the new "tr.asc" takes the old one's place when complete.
  const std::vector<std::string> want_calls = {
      "open-read tr.asc", "create tr1.asc", "close tr.asc", "close tr1.asc", "open-read tr1.asc",
      "replace tr.asc",   "commit tr.asc",  "close tr.asc", "close tr1.asc"};
  EXPECT_EQ(want_calls, fs_.calls());
}

TEST_F(BondFixTest, ClearsTheScreenFirst) {
  console_.screen().Write("menu text");
  fs_.SetFile("tr.asc", "1,2,3,4,5,6,7" CRLF);
  EXPECT_EQ(std::nullopt, Run());
  ExpectRows(screen(), 1,
             {
                 " 1             "
                 " 2.00  3.00  4.00  5.00",
                 "",
             });
}

TEST_F(BondFixTest, EchoScrollsRowsOneTo24) {
  std::string contents;
  for (int i = 1; i <= 30; ++i) contents += std::to_string(i) + ",1,1,1,1,1,1" CRLF;
  fs_.SetFile("tr.asc", contents);
  EXPECT_EQ(std::nullopt, Run());
  ExpectRows(screen(), 1,
             {
                 " 8             "
                 " 1.00  1.00  1.00  1.00",
             });
  ExpectRows(screen(), 23,
             {
                 " 30            "
                 " 1.00  1.00  1.00  1.00",
                 "",
             });
  EXPECT_EQ(24, screen().row());
}

// The day's use: choice 2 appends the day's records, choice 5 converts
// them, and the lines converted on earlier days, which "tr1.asc" holds as
// they are now, are copied through without their echo. A run with nothing
// new converts nothing. Before, every run converted every line again.
TEST_F(BondFixTest, EachDaysRecordIsConvertedOnce) {
  fs_.SetFile("tr.asc", "940103,98.5,99.25,98,99,1,2" CRLF);
  EXPECT_EQ(std::nullopt, Run());
  EXPECT_EQ("940103,98.16,99.08,98,99,1,2" CRLF, fs_.Contents("tr.asc"));

  fs_.SetFile("tr.asc", *fs_.Contents("tr.asc") + "940104,99.5,99.96875,99,99.5,3,4" CRLF);
  EXPECT_EQ(std::nullopt, Run());
  const std::string two_days =
      "940103,98.16,99.08,98,99,1,2" CRLF "940104,99.16,99.31,99,99.16,3,4" CRLF;
  EXPECT_EQ(two_days, fs_.Contents("tr.asc"));
  EXPECT_EQ(two_days, fs_.Contents("tr1.asc"));
  ExpectRows(screen(), 1, {" 940104        99.16 99.31 99.00 99.16", ""});

  EXPECT_EQ(std::nullopt, Run());
  EXPECT_EQ(two_days, fs_.Contents("tr.asc"));
  EXPECT_EQ(two_days, fs_.Contents("tr1.asc"));
  ExpectRows(screen(), 1, {""});
}

TEST_F(BondFixTest, EmptyFileGivesTwoEmptyFiles) {
  fs_.SetFile("tr.asc", "");
  EXPECT_EQ(std::nullopt, Run());
  EXPECT_EQ("", fs_.Contents("tr.asc"));
  EXPECT_EQ("", fs_.Contents("tr1.asc"));
  ExpectRows(screen(), 1, {""});
}

// The data ends at the byte 26; what follows it is no record but stays in
// "tr.asc", behind the converted lines, as it was (a file joined from two,
// as a copy of both leaves it). Before, it was dropped.
TEST_F(BondFixTest, BytesBehindTheEndOfDataStay) {
  const struct {
    const char* name;
    std::string behind;
  } kCases[] = {
      {"a mark at the end", "\x1a"},
      {"lines of a second file",
       "\x1a"
       "1,2.5,3,4,5,6,7" CRLF "8,9.5,10,11,12,13,14" CRLF},
      {"bytes of no line",
       "\x1a"
       "garbage"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    BondRig rig;
    rig.files.SetFile("tr.asc", "1,2.5,3,4,5,6,7" CRLF "8,9,10,11,12,13,14" CRLF + c.behind);
    EXPECT_EQ(std::nullopt, rig.RunToReport(BondFix));
    const std::string converted = "1,2.16,3,4,5,6,7" CRLF "8,9,10,11,12,13,14" CRLF;
    EXPECT_EQ(converted + c.behind, rig.files.Contents("tr.asc"));
    EXPECT_EQ(converted, rig.files.Contents("tr1.asc"));
    ExpectRows(rig.console.screen(), 3, {""});
    // The next run finds its own lines and converts nothing again; nor
    // does one whose tr1.asc is a copy of tr.asc, its end of data at the
    // same mark.
    EXPECT_EQ(std::nullopt, rig.RunToReport(BondFix));
    EXPECT_EQ(converted + c.behind, rig.files.Contents("tr.asc"));
    rig.files.SetFile("tr1.asc", converted + c.behind);
    EXPECT_EQ(std::nullopt, rig.RunToReport(BondFix));
    EXPECT_EQ(converted + c.behind, rig.files.Contents("tr.asc"));
  }
}

TEST_F(BondFixTest, FilesKeepTheirSpelling) {
  const struct {
    const char* user;
    const char* work;  // nullptr: no work file before the run
    std::vector<std::string> names;
  } kCases[] = {
      {"tr.asc", nullptr, {"tr.asc", "tr1.asc"}},
      {"TR.ASC", nullptr, {"TR.ASC", "tr1.asc"}},
      {"Tr.Asc", "TR1.ASC", {"TR1.ASC", "Tr.Asc"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.user);
    BondRig rig;
    FakeFileSystem& fs = rig.files;
    fs.SetFile(c.user, "1,2.5,3,4,5,6,7" CRLF);
    if (c.work != nullptr) fs.SetFile(c.work, "");
    BondFix(rig.context);
    EXPECT_EQ(c.names, fs.Names());
    EXPECT_EQ("1,2.16,3,4,5,6,7" CRLF, fs.Contents(c.user));
    EXPECT_EQ("1,2.16,3,4,5,6,7" CRLF, fs.Contents("tr1.asc"));
  }
}

TEST_F(BondFixTest, MissingFileCreatesNothing) {
  EXPECT_EQ(ErrorCode::kFileNotFound, Run());
  EXPECT_TRUE(fs_.Names().empty());
  EXPECT_EQ(0u,
            console_.standard_output().find("\r\nFile not found in module FIXER    at address "));
}

TEST_F(BondFixTest, WorkFileCannotBeCreated) {
  fs_.SetFile("tr.asc", "1,2.5,3,4,5,6,7" CRLF);
  fs_.FailOpen("tr1.asc", OpenMode::kCreate, FileFault::kAccessDenied);
  EXPECT_EQ(ErrorCode::kPathFileAccessError, Run());
  EXPECT_EQ((std::vector<std::string>{"tr.asc"}), fs_.Names());
  EXPECT_EQ("1,2.5,3,4,5,6,7" CRLF, fs_.Contents("tr.asc"));
}

TEST_F(BondFixTest, BadRecordKeepsTheRecordsBefore) {
  const std::string good = "940103,98.5,99.25,98,99,1,2" CRLF "940104,97,97,97,97,1,2" CRLF;
  const std::string converted = "940103,98.16,99.08,98,99,1,2" CRLF "940104,97,97,97,97,1,2" CRLF;
  const struct {
    const char* name;
    std::string tail;
    ErrorCode code;
  } kCases[] = {
      {"whole part beyond 16 bits", "940105,98,40000,98,98,1,2" CRLF, ErrorCode::kOverflow},
      {"negative beyond 16 bits", "940105,-32769,1,1,1,1,2" CRLF, ErrorCode::kOverflow},
      {"record cut short", "940105,98.5,99.25" CRLF, ErrorCode::kInputPastEnd},
      {"empty line at the end", CRLF, ErrorCode::kInputPastEnd},
      {"blanks at the end", "   ", ErrorCode::kInputPastEnd},
      {"number beyond single precision", "940105,1E39,1,1,1,1,2" CRLF, ErrorCode::kOverflow},
      {"type mark that does not fit", "940105,98.5%,1,1,1,1,2" CRLF, ErrorCode::kTypeMismatch},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    BondRig rig;
    FakeFileSystem& fs = rig.files;
    fs.SetFile("tr.asc", good + c.tail);
    EXPECT_EQ(c.code, rig.RunToReport(BondFix));
    EXPECT_EQ(good + c.tail, fs.Contents("tr.asc"));
    // The two records were still in the buffer: the report wrote them out.
    EXPECT_EQ(converted, fs.Contents("tr1.asc"));
    ExpectRows(rig.console.screen(), 2, {" 940104        97.00 97.00 97.00 97.00"});
  }
}

TEST_F(BondFixTest, UndeletableFileStaysAsItWas) {
  fs_.SetFile("tr.asc", "1,2.5,3,4,5,6,7" CRLF);
  fs_.FailRemove("TR.ASC", FileFault::kAccessDenied);
  EXPECT_EQ(ErrorCode::kPathFileAccessError, Run());
  EXPECT_EQ("1,2.5,3,4,5,6,7" CRLF, fs_.Contents("tr.asc"));
  EXPECT_EQ("1,2.16,3,4,5,6,7" CRLF, fs_.Contents("tr1.asc"));
  EXPECT_NE(std::string::npos,
            console_.standard_output().find("Path/File access error in module FIXER "));
}

TEST_F(BondFixTest, DiskFullInTheFirstPass) {
  fs_.SetFile("tr.asc", "1,2.5,3,4,5,6,7" CRLF "8,9,10,11,12,13,14" CRLF);
  fs_.FailWritesAfter("tr1.asc", 20);
  EXPECT_EQ(ErrorCode::kDiskFull, Run());
  EXPECT_EQ("1,2.5,3,4,5,6,7" CRLF "8,9,10,11,12,13,14" CRLF, fs_.Contents("tr.asc"));
  // The whole line that fitted stays; the part of the next is cut off.
  EXPECT_EQ("1,2.16,3,4,5,6,7" CRLF, fs_.Contents("tr1.asc"));
}

// "tr.asc" stays whole whatever fails: the new copy is put in its place only
// when complete, so a failure of the copy-back leaves the old file beside
// the complete work file; a work file that is "tr.asc" under another name,
// or no ordinary file at all (a device), would lose the prices, and is
// refused before anything is written.
TEST_F(BondFixTest, TrAscStaysWholeWhateverFails) {
  const std::string original = "1,2.5,3,4,5,6,7" CRLF "8,9,10,11,12,13,14" CRLF;
  const std::string converted = "1,2.16,3,4,5,6,7" CRLF "8,9,10,11,12,13,14" CRLF;
  const struct {
    const char* name;
    void (*arm)(FakeFileSystem&);
    ErrorCode code;
    bool converted;  // "tr1.asc" complete; else nothing written at all
  } kCases[] = {
      {"disk full in the copy-back", [](FakeFileSystem& fs) { fs.FailWritesAfter("TR.ASC", 20); },
       ErrorCode::kDiskFull, true},
      {"new copy cannot be made",
       [](FakeFileSystem& fs) { fs.FailOpen("TR.ASC", OpenMode::kCreate, FileFault::kNoSpace); },
       ErrorCode::kTooManyFiles, true},
      {"old file cannot be taken away",
       [](FakeFileSystem& fs) { fs.FailRemove("TR.ASC", FileFault::kLocked); },
       ErrorCode::kPermissionDenied, true},
      {"work file a second name of tr.asc",
       [](FakeFileSystem& fs) { fs.Link("tr.asc", "tr1.asc"); }, ErrorCode::kPermissionDenied,
       false},
      {"work file a device", [](FakeFileSystem& fs) { fs.SetDevice("TR1.ASC"); },
       ErrorCode::kPermissionDenied, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fs;
    fs.SetFile("tr.asc", original);
    c.arm(fs);
    EXPECT_EQ(c.code, RunOn(fs));
    EXPECT_EQ(original, fs.Contents("tr.asc"));
    if (c.converted) {
      EXPECT_EQ(converted, fs.Contents("tr1.asc"));
      EXPECT_EQ((std::vector<std::string>{"tr.asc", "tr1.asc"}), fs.Names());
    } else {
      EXPECT_EQ(0u, fs.bytes_written());
    }
    EXPECT_EQ(0, fs.open_files());
  }
}

// Two days converted by the last run (and so in "tr1.asc" as they are), two
// new days appended since, and those two converted.
#define DAY1 "940103,98.16,99.08,98,99,1,2" CRLF
#define DAY2 "940104,99.16,99.31,99,99.16,3,4" CRLF
#define DAY3 "940105,98.5,99.25,98.75,99,5,6" CRLF
#define DAY3_CONVERTED "940105,98.16,99.08,98.24,99,5,6" CRLF
#define DAY4 "940106,97.5,98.5,97.25,98.25,7,8" CRLF
#define DAY4_CONVERTED "940106,97.16,98.16,97.08,98.08,7,8" CRLF

// A "tr1.asc" that is not what the last choice 5 left (a symbol TR1's
// history, which choice 1 and 2 write to TR1.ASC too; a file edited or put
// there) would be emptied by the first pass: the run is refused before
// anything is written. Before, its lines were lost with a success.
TEST_F(BondFixTest, AWorkFileOfOtherLinesIsRefused) {
  const std::string days = DAY1 DAY2 DAY3;
  const struct {
    const char* name;
    std::string user;
    std::string work;
  } kCases[] = {
      {"a symbol TR1's history", days, "930301,1,2,3,4,5,6" CRLF "930302,1,2,3,4,5,6" CRLF},
      {"the last output, then a TR1 record", days, DAY1 DAY2 "930302,1,2,3,4,5,6" CRLF},
      {"a line edited", days, DAY1 "940104,99.17,99.31,99,99.16,3,4" CRLF},
      {"more lines than tr.asc holds", days, DAY1 DAY2 DAY3_CONVERTED DAY4_CONVERTED},
      {"lines of an earlier tr.asc, since emptied", "", DAY1},
      {"a last line cut that starts no conversion", days, DAY1 DAY2 "930302,1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    BondRig rig;
    FakeFileSystem& fs = rig.files;
    fs.SetFile("tr.asc", c.user);
    fs.SetFile("tr1.asc", c.work);
    EXPECT_EQ(ErrorCode::kPermissionDenied, rig.RunToReport(BondFix));
    EXPECT_EQ(0u, rig.console.standard_output().find(
                      "\r\nPermission denied in module FIXER    at address "));
    EXPECT_EQ(c.user, fs.Contents("tr.asc"));
    EXPECT_EQ(c.work, fs.Contents("tr1.asc"));
    EXPECT_EQ(0u, fs.bytes_written());
    ExpectRows(rig.console.screen(), 1, {""});
    EXPECT_EQ(0, fs.open_files());
  }
}

// A run cut off anywhere leaves "tr1.asc" telling the next run which lines
// are converted: the days copied through, then conversions of the days
// after them, a last one perhaps cut inside by a kill. The next run
// converts each unconverted day once, and echoes those. The cases are what
// "tr1.asc" holds after the cut, "tr.asc" being the old file throughout.
TEST_F(BondFixTest, ARunCutOffLeavesTheNextToConvertOnce) {
  const struct {
    const char* name;
    std::string user;
    std::string work;
  } kCases[] = {
      {"a complete last run", DAY1 DAY2 DAY3 DAY4, DAY1 DAY2},
      {"cut after one converted day", DAY1 DAY2 DAY3 DAY4, DAY1 DAY2 DAY3_CONVERTED},
      {"killed inside a line", DAY1 DAY2 DAY3 DAY4, DAY1 DAY2 DAY3_CONVERTED "940106,97.16,9"},
      {"killed inside a line end", DAY1 DAY2 DAY3 DAY4,
       DAY1 DAY2 DAY3_CONVERTED "940106,97.16,98.16,97.08,98.08,7,8\r"},
      {"cut between the two passes", DAY1 DAY2 DAY3 DAY4, DAY1 DAY2 DAY3_CONVERTED DAY4_CONVERTED},
      {"a first run killed inside a line", DAY3 DAY4, "940105,98.1"},
      {"a first run cut between the passes", DAY3 DAY4, DAY3_CONVERTED DAY4_CONVERTED},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    BondRig rig;
    FakeFileSystem& fs = rig.files;
    fs.SetFile("tr.asc", c.user);
    fs.SetFile("tr1.asc", c.work);
    EXPECT_EQ(std::nullopt, rig.RunToReport(BondFix));
    const std::string want = c.user.starts_with(DAY1) ? DAY1 DAY2 DAY3_CONVERTED DAY4_CONVERTED
                                                      : DAY3_CONVERTED DAY4_CONVERTED;
    EXPECT_EQ(want, fs.Contents("tr.asc"));
    EXPECT_EQ(want, fs.Contents("tr1.asc"));
    ExpectRows(rig.console.screen(), 1,
               {
                   " 940105        98.16 99.08 98.24 99.00",
                   " 940106        97.16 98.16 97.08 98.08",
                   "",
               });
  }
}

// The same through real faults: a run broken at a write of either pass,
// then a clean run, converts each new day once. A failure of the first
// pass keeps the days "tr1.asc" held and cuts only what it added.
TEST_F(BondFixTest, ARunBrokenAtAnyWriteLeavesTheNextToConvertOnce) {
  const std::string added = DAY3_CONVERTED DAY4_CONVERTED;
  const struct {
    const char* file;
    std::uint64_t bytes;  // written before the disk is full
  } kCases[] = {
      {"tr1.asc", 0},
      {"tr1.asc", 10},
      {"tr1.asc", sizeof DAY3_CONVERTED - 1},
      {"tr1.asc", added.size() - 1},
      {"tr.asc", 0},
      {"tr.asc", 40},
      {"tr.asc", 100},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " full after " + std::to_string(c.bytes));
    FakeFileSystem fs;
    fs.SetFile("tr.asc", DAY1 DAY2 DAY3 DAY4);
    fs.SetFile("tr1.asc", DAY1 DAY2);
    fs.FailWritesAfter(c.file, c.bytes);
    EXPECT_EQ(ErrorCode::kDiskFull, RunOn(fs));
    EXPECT_EQ(DAY1 DAY2 DAY3 DAY4, fs.Contents("tr.asc"));
    EXPECT_TRUE(fs.Contents("tr1.asc")->starts_with(DAY1 DAY2));
    fs.FailWritesAfter(c.file, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(std::nullopt, RunOn(fs));
    EXPECT_EQ(DAY1 DAY2 DAY3_CONVERTED DAY4_CONVERTED, fs.Contents("tr.asc"));
    EXPECT_EQ(DAY1 DAY2 DAY3_CONVERTED DAY4_CONVERTED, fs.Contents("tr1.asc"));
  }
}

// A choice 2 of another run that appends to "tr.asc" in the moment between
// this run's two passes, before the new copy of "tr.asc" takes its lock.
class AppendBetweenThePasses : public testing_support::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  common::FileResult<std::unique_ptr<common::File>> OpenReplacement(
      std::string_view name) override {
    ContextRig other(inner(), FakeConsole(), kNoCommand);
    other.console.set_output_redirected(true);
    update = other.RunToReport(UpdateFiles);
    return ForwardingFileSystem::OpenReplacement(name);
  }
  std::optional<ErrorCode> update;
};

// The appended record stays, and this run is refused, "tr.asc" as the
// other run left it. Before, both ended well and the copy-back put the old
// records in the place of the file that held the new one.
TEST_F(BondFixTest, ARecordAppendedBetweenThePassesIsNotLost) {
  FakeFileSystem fake;
  fake.SetFile("tr.asc", DAY3);
  fake.SetFile("data.out", "\"TR\",940106,7,98.5,97.25,98.25,97.5,8" CRLF);
  AppendBetweenThePasses fs(fake);
  EXPECT_EQ(ErrorCode::kPermissionDenied, RunOn(fs));
  EXPECT_EQ(std::nullopt, fs.update);
  EXPECT_EQ(DAY3 DAY4, fake.Contents("tr.asc"));
  // The next run converts both days, once.
  fake.SetFile("data.out", "");
  EXPECT_EQ(std::nullopt, RunOn(fake));
  EXPECT_EQ(DAY3_CONVERTED DAY4_CONVERTED, fake.Contents("tr.asc"));
}

// The host's own file system, whose names are case-sensitive.
class BondFixOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }
  void RunTwice() {
    const std::unique_ptr<common::FileSystem> files = common::OpenHostFileSystem();
    ContextRig rig(*files, FakeConsole(), kNoCommand);
    BondFix(rig.context);
    BondFix(rig.context);
  }
  std::optional<ErrorCode> RunOnce() {
    const std::unique_ptr<common::FileSystem> files = common::OpenHostFileSystem();
    return RunOn(*files);
  }

  testing_support::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(BondFixOnDisk, UserFileKeepsItsLowerCaseName) {
  dir_.Write("tr.asc", "940103,98.5,99.25,98,99,1,2" CRLF);
  RunTwice();
  EXPECT_EQ((std::vector<std::string>{"tr.asc", "tr1.asc"}), dir_.Names());
  EXPECT_EQ("940103,98.16,99.08,98,99,1,2" CRLF, dir_.Read("tr.asc"));
}

TEST_F(BondFixOnDisk, UpperCaseFilesStayUpperCase) {
  dir_.Write("TR.ASC", "940103,98.5,99.25,98,99,1,2" CRLF);
  dir_.Write("TR1.ASC", "");
  RunTwice();
  EXPECT_EQ((std::vector<std::string>{"TR.ASC", "TR1.ASC"}), dir_.Names());
  EXPECT_EQ("940103,98.16,99.08,98,99,1,2" CRLF, dir_.Read("TR1.ASC"));
}

// A work file that is the user's file under another name, or a device,
// would lose every price (before, "tr.asc" was emptied or deleted with a
// success): refused with "Permission denied" before anything is written.
// Where the system cannot make a kind of link (no /dev/null, no symbolic
// links for this user), that case is left out.
TEST_F(BondFixOnDisk, WorkFileThatIsNoFileOfItsOwnIsRefused) {
  namespace fs = std::filesystem;
  const std::string prices = "940103,98.5,99.25,98,99,1,2" CRLF;
  // What the work file reads as afterwards: still the device, or still the
  // user's file through the link, not a work file made anew.
  const struct {
    const char* name;
    void (*make)(std::error_code&);
    std::string work_reads;
  } kCases[] = {
      {"a link to /dev/null",
       [](std::error_code& e) {
         if (fs::exists("/dev/null", e)) {
           fs::create_symlink("/dev/null", "tr1.asc", e);
         } else {
           e = std::make_error_code(std::errc::not_supported);
         }
       },
       ""},
      {"a hard link of tr.asc",
       [](std::error_code& e) { fs::create_hard_link("tr.asc", "tr1.asc", e); }, prices},
      {"a symbolic link to tr.asc",
       [](std::error_code& e) { fs::create_symlink("tr.asc", "tr1.asc", e); }, prices},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("tr1.asc");
    dir_.Write("tr.asc", prices);
    std::error_code error;
    c.make(error);
    if (error) {
      std::cout << c.name << ": left out, the system cannot make it: " << error.message() << "\n";
      continue;
    }
    EXPECT_EQ(ErrorCode::kPermissionDenied, RunOnce());
    EXPECT_EQ(prices, dir_.Read("tr.asc"));
    EXPECT_EQ((std::vector<std::string>{"tr.asc", "tr1.asc"}), dir_.Names());
    EXPECT_EQ(c.work_reads, dir_.Read("tr1.asc")) << "the work file was made anew";
  }
}

// Through a symbolic link the link stays and the file it names is
// rewritten, with its rights. Left out where the system cannot make the
// link.
TEST_F(BondFixOnDisk, ALinkedUserFileStaysALink) {
  namespace fs = std::filesystem;
  fs::create_directory("prices");
  dir_.Write("prices/bonds.asc", "940103,98.5,99.25,98,99,1,2" CRLF);
  fs::permissions("prices/bonds.asc", fs::perms::owner_read | fs::perms::owner_write);
  const fs::perms rights = fs::status("prices/bonds.asc").permissions();
  std::error_code error;
  fs::create_symlink("prices/bonds.asc", "tr.asc", error);
  if (error) GTEST_SKIP() << "the system cannot make a symbolic link: " << error.message();
  EXPECT_EQ(std::nullopt, RunOnce());
  EXPECT_TRUE(std::filesystem::is_symlink("tr.asc"));
  EXPECT_EQ("940103,98.16,99.08,98,99,1,2" CRLF, dir_.Read("prices/bonds.asc"));
  EXPECT_EQ(rights, fs::status("prices/bonds.asc").permissions());
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator("prices"),
                             std::filesystem::directory_iterator()));
}

// A run killed during the copy-back leaves "tr.asc" as it was, "tr1.asc"
// complete and the new copy cut short beside them. The next choice 5
// converts "tr.asc" once and takes the cut copy over.
TEST_F(BondFixOnDisk, ARunAfterAKilledCopyBackConvertsOnce) {
  dir_.Write("tr.asc", "940103,98.5,99.25,98,99,1,2" CRLF);
  dir_.Write("tr1.asc", "940103,98.16,99.08,98,99,1,2" CRLF);
  dir_.Write("tr.asc.new", "940103,98.16,99");
  EXPECT_EQ(std::nullopt, RunOnce());
  EXPECT_EQ("940103,98.16,99.08,98,99,1,2" CRLF, dir_.Read("tr.asc"));
  EXPECT_EQ("940103,98.16,99.08,98,99,1,2" CRLF, dir_.Read("tr1.asc"));
  EXPECT_EQ((std::vector<std::string>{"tr.asc", "tr1.asc"}), dir_.Names());
}

}  // namespace
}  // namespace fixer

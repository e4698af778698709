/*
 * Checks the one line a failed run leaves on standard error: the file at fault, the line number
 * where a record is to blame, the message, and the cause in brackets if there is one to tell. For
 * failures around a file, LineAfter fills a fake folder, runs one action until it throws
 * FatalError, and passes the error and its place to FailureLine. Failures that belong to no file
 * skip that path: the error is built by hand and goes to FormatFailureLine with an empty place.
 */
#include "fixer/failure_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixer/bond_fix.h"
#include "fixer/error.h"
#include "fixer/menu.h"
#include "fixer/symbol_split.h"
#include "tests/support/fake_console.h"
#include "tests/support/fixer_rig.h"

namespace fixer {
namespace {

using testing_support::FakeConsole;
using testing_support::FixerRig;

// A macro and not a constant, because the compiler joins neighbouring strings only when both are
// literals, as in kRecord.
#define CRLF "\r\n"
// A whole record has eight fields, the quoted symbol and seven numbers. With its line end it takes
// 21 bytes, so the 4000 copies used further down make 84,000 bytes.
constexpr std::string_view kRecord = "\"ABC\",1,2,3,4,5,6,7" CRLF;

using Action = void (*)(Context&);
using Files = std::vector<std::pair<std::string, std::string>>;

// Runs `action` on a folder of `files`; the line on standard error that
// its failure leaves, as main takes it: the files' place before the report
// closes them, the file read again after.
std::string LineAfter(Action action, const Files& files,
                      void (*arrange)(testing_support::FakeFileSystem&) = nullptr) {
  FixerRig rig(FakeConsole::Redirected({}));
  for (const auto& [name, bytes] : files) rig.files.SetFile(name, bytes);
  if (arrange != nullptr) arrange(rig.files);
  try {
    action(rig.context);
  } catch (const FatalError& error) {
    const FailurePlace place = rig.context.files.PlaceOfFailure();
    rig.context.files.CloseAllForReport();
    return FailureLine(error, place, rig.files, true);
  }
  // ADD_FAILURE notes the failure and goes on to the return. FAIL would not compile here, because
  // it returns without a value from a function that must give one.
  ADD_FAILURE() << "no failure";
  return {};
}

std::string Repeated(std::string_view text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// The common causes, each in words of its own, at the line of the record
// in hand (also past the first buffer of the file, and with every kind of
// line end before it).
TEST(FailureLineTest, NamesTheFileTheLineAndTheRecord) {
  const struct {
    const char* name;
    Action action;
    Files files;
    std::string want;
  } kCases[] = {
      {"cut last record",
       CreateFiles,
       {{"data.out", std::string(kRecord) + "\"ABC\",1,2,3,4,5" CRLF}},
       "fixer: data.out: line 2: Input past end of file (the record has 6 of its 8 fields)\n"},
      {"cut without a line end",
       UpdateFiles,
       {{"data.out", "\"ABC\",1,2"}},
       "fixer: data.out: line 1: Input past end of file (the record has 3 of its 8 fields)\n"},
      {"empty line after the last record",
       CreateFiles,
       {{"data.out", std::string(kRecord) + CRLF "\x1a"
                                                 "junk"}},
       "fixer: data.out: line 2: Input past end of file (an empty line after the last record)\n"},
      {"blanks after the last record",
       CreateFiles,
       {{"data.out", std::string(kRecord) + "  "}},
       "fixer: data.out: line 2: Input past end of file (blanks after the last record)\n"},
      {"no record at all",
       CreateFiles,
       {{"data.out", CRLF}},
       "fixer: data.out: line 1: Input past end of file (the file holds no record)\n"},
      {"lines counted by every line end, past the first buffer",
       CreateFiles,
       {{"data.out", Repeated(kRecord, 4000) + "\"ABC\",1,2,3,4,5,6,7\r\"ABC\",1,2,3,4,5,6,7\n" +
                         "\"ABC\",1,2,3,4,5,6,7\n\r" + "\"ABC\",1,2,3"}},
       "fixer: data.out: line 4,004: Input past end of file (the record has 5 of its 8 fields)\n"},
      {"refused symbol, its bytes made safe",
       CreateFiles,
       {{"data.out", std::string(kRecord) + "\"A?\x1b[2J\",1,2,3,4,5,6,7" CRLF}},
       "fixer: data.out: line 2: Bad file name (the symbol \"A??[2J\" cannot name a file)\n"},
      {"empty line inside the file",
       CreateFiles,
       {{"data.out", std::string(kRecord) + CRLF + std::string(kRecord)}},
       "fixer: data.out: line 2: Bad file name (an empty line where a record should start)\n"},
      {"number too large",
       CreateFiles,
       {{"data.out", "\"ABC\",1,2,3,4,5,6,1E39" CRLF}},
       "fixer: data.out: line 1: Overflow (a number beyond the single-precision range)\n"},
      {"price that does not fit",
       BondFix,
       {{"tr.asc",
         Repeated("930225,99,99.5,98,99.5,1,2" CRLF, 1041) + "930226,99,40000,98,99,1,2" CRLF}},
       "fixer: tr.asc: line 1,042: Overflow (price 40000 does not fit)\n"},
      {"missing download file", CreateFiles, {}, "fixer: data.out: File not found\n"},
      {"missing tr.asc", BondFix, {}, "fixer: tr.asc: File not found\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, LineAfter(c.action, c.files));
  }
}

// A failure of a file written names that file; one of no file, no file.
TEST(FailureLineTest, WrittenFilesAndFailuresOfNoFile) {
  // The record is whole, so reading it succeeds and the failure comes from the symbol file, which
  // takes no byte at all. The line therefore carries a file name but no line number.
  EXPECT_EQ(
      "fixer: ABC.ASC: Disk full\n",
      LineAfter(CreateFiles, {{"data.out", std::string(kRecord)}},
                [](testing_support::FakeFileSystem& fs) { fs.FailWritesAfter("ABC.ASC", 0); }));
  EXPECT_EQ("fixer: ABC.ASC: Permission denied\n",
            LineAfter(UpdateFiles, {{"data.out", std::string(kRecord)}},
                      [](testing_support::FakeFileSystem& fs) {
                        // The fault is set for the read-write open, so this case also relies on
                        // UpdateFiles opening the symbol file in that mode.
                        fs.FailOpen("ABC.ASC", common::OpenMode::kReadWrite,
                                    common::FileFault::kLocked);
                      }));
  // With an empty place there is no file name to print, and the cause in brackets has to come from
  // the error itself.
  const FatalError menu_end(ErrorCode::kInputPastEnd, SourcePlace::current());
  EXPECT_EQ("fixer: Input past end of file (no menu choice left on standard input)\n",
            FormatFailureLine(menu_end, {}, {}, true));
  EXPECT_EQ("fixer: Illegal function call (the command processor cannot be started)\n",
            FormatFailureLine(FatalError(ErrorCode::kIllegalFunctionCall, SourcePlace::current()),
                              {}, {}, false));
  // A break-off is the user's own doing and has nothing to locate, so the result is empty, without
  // even a line end.
  EXPECT_EQ(
      "", FormatFailureLine(FatalError(ErrorCode::kBreak, SourcePlace::current()), {}, {}, false));
}

}  // namespace
}  // namespace fixer

// The fatal error report: its bytes on a redirected standard output, its
// layout on the screen, the break-off, and the closing of the files.

#include "fixer/fatal_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "common/keys.h"
#include "fixer/files.h"
#include "fixer/symbol_split.h"
#include "tests/support/fake_console.h"
#include "tests/support/fixer_rig.h"
#include "tests/support/screen_rows.h"

namespace fixer {
namespace {

using testing_support::ExpectRows;
using testing_support::FakeConsole;
using testing_support::FixerRig;

#define CRLF "\r\n"

// Handed to FatalReport by every call of Report, so that the tests lose no time in a pause.
constexpr std::chrono::milliseconds kNoPause{0};

struct Rig : FixerRig {
  explicit Rig(FakeConsole console_in = FakeConsole())
      : FixerRig(std::move(console_in), "the report runs no command") {}
  // The default place hashes to B30D:E788, the address that the screen tests below expect when
  // they name no place of their own.
  int Report(ErrorCode code, SourcePlace place = {"bond_fix.cc", 42}) {
    return FatalReport(context, FatalError(code, place), kNoPause);
  }
};

// The last three codes, 1, 54 and 0, have no name in the table and fall back to the message for
// unprintable errors, so an unknown code still gives a readable report.
TEST(FatalReport, MessagesOfTheTable) {
  const struct {
    ErrorCode code;
    const char* message;
  } kCases[] = {
      {ErrorCode::kIllegalFunctionCall, "Illegal function call"},
      {ErrorCode::kOverflow, "Overflow"},
      {ErrorCode::kOutOfMemory, "Out of memory"},
      {ErrorCode::kTypeMismatch, "Type mismatch"},
      {ErrorCode::kOutOfStringSpace, "Out of string space"},
      {ErrorCode::kDeviceFault, "Device fault"},
      {ErrorCode::kBadFileNameOrNumber, "Bad file name or number"},
      {ErrorCode::kFileNotFound, "File not found"},
      {ErrorCode::kDeviceIoError, "Device I/O error"},
      {ErrorCode::kDiskFull, "Disk full"},
      {ErrorCode::kInputPastEnd, "Input past end of file"},
      {ErrorCode::kBadFileName, "Bad file name"},
      {ErrorCode::kTooManyFiles, "Too many files"},
      {ErrorCode::kDeviceUnavailable, "Device unavailable"},
      {ErrorCode::kPermissionDenied, "Permission denied"},
      {ErrorCode::kDiskNotReady, "Disk not ready"},
      {ErrorCode::kDiskMediaError, "Disk-media error"},
      {ErrorCode::kPathFileAccessError, "Path/File access error"},
      {ErrorCode::kPathNotFound, "Path not found"},
      {ErrorCode::kUnprintable, "Unprintable error"},
      {ErrorCode{1}, "Unprintable error"},
      {ErrorCode{54}, "Unprintable error"},
      {ErrorCode{0}, "Unprintable error"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.message, ErrorMessage(c.code));
  }
}

TEST(FatalReport, AddressIsTheHashOfThePlace) {
  // FNV-1a of "bond_fix.cc:42" is 0xB30DE788.
  EXPECT_EQ((Address{0xB30D, 0xE788}), AddressOf({"bond_fix.cc", 42}));
  // The line and the file count.
  EXPECT_EQ((Address{0xB40D, 0xE91B}), AddressOf({"bond_fix.cc", 43}));
  EXPECT_EQ((Address{0x204D, 0x99CB}), AddressOf({"menu.cc", 100}));
  // Only the base name counts, whatever folders and separators lead to it.
  EXPECT_EQ((Address{0xB30D, 0xE788}), AddressOf({"/home/build/fixer/bond_fix.cc", 42}));
  EXPECT_EQ((Address{0xB30D, 0xE788}), AddressOf({"C:\\src\\fixer\\bond_fix.cc", 42}));
  // With both separators in one path the base name starts after the last of either kind. A search
  // for the slash alone would hash the fixer folder along with the name.
  EXPECT_EQ((Address{0xB30D, 0xE788}), AddressOf({"src/fixer\\bond_fix.cc", 42}));
}

TEST(FatalReport, ReportLine) {
  EXPECT_EQ("Overflow in module FIXER    at address B30D:E788",
            FormatFatalReport(ErrorCode::kOverflow, {0xB30D, 0xE788}));
  // Leading zeros, capital digits.
  EXPECT_EQ("Unprintable error in module FIXER    at address 000A:0F00",
            FormatFatalReport(ErrorCode{1}, {0x000A, 0x0F00}));
}

// Redirecting the output alone is enough to leave out the key request, even though a key is
// waiting. The screen must keep just its echo, so the report goes to one place and not to both.
TEST(FatalReport, RedirectedOutputGetsTheBytesAndNoKeyIsAwaited) {
  const struct {
    ErrorCode code;
    SourcePlace place;
    const char* bytes;
  } kCases[] = {
      {ErrorCode::kOverflow,
       {"bond_fix.cc", 42},
       CRLF "Overflow in module FIXER    at address B30D:E788" CRLF},
      {ErrorCode::kFileNotFound,
       {"menu.cc", 100},
       CRLF "File not found in module FIXER    at address 204D:99CB" CRLF},
      {ErrorCode{1},
       {"symbol_split.cc", 7},
       CRLF "Unprintable error in module FIXER    at address 56E1:EC85" CRLF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes);
    Rig rig(FakeConsole({common::CharKey('x')}));
    rig.console.set_output_redirected(true);
    rig.console.screen().Write("echo");
    EXPECT_EQ(1, rig.Report(c.code, c.place));
    EXPECT_EQ(c.bytes, rig.console.standard_output());
    ExpectRows(rig.console.screen(), 1, {"echo", ""});
    EXPECT_EQ(0, rig.console.discards());
    // The key is still there: none was read.
    EXPECT_EQ(common::CharKey('x'), rig.console.ReadKey());
  }
}

// The report begins with an empty line at the cursor on row 2, so its text comes on row 3 and the
// key request on row 5. The three colour pairs tell apart what is used: 15 on 5 from the clear, 14
// on 1 painted on row 4, and 0 on 7, which is in force but must not appear in the cells checked.
TEST(FatalReport, OnTheScreenBelowTheEcho) {
  Rig rig(FakeConsole({common::CharKey('a'), common::CharKey('b')}));
  common::Screen& screen = rig.console.screen();
  screen.SetColors(15, 5, 1);
  screen.Clear();
  screen.Write(" 940103        98.16");
  screen.LineEnd();
  // Row 4 holds other colours; the colours in force now are others again.
  screen.SetColors(14, 1, 1);
  screen.SetPosition(4, 1);
  screen.Write(std::string(80, ' '));
  screen.SetColors(0, 7, 1);
  // Painting row 4 moved the cursor, so it goes back to where the echo's line end had left it.
  screen.SetPosition(2, 1);

  EXPECT_EQ(1, rig.Report(ErrorCode::kOverflow));
  ExpectRows(screen, 1,
             {
                 " 940103        98.16",
                 "",
                 "Overflow in module FIXER    at address B30D:E788",
                 "",
                 "Hit any key to return to system",
                 "",
             });
  EXPECT_EQ(6, screen.row());
  EXPECT_EQ(1, screen.column());
  // Each character took the colours of its cell.
  EXPECT_EQ((common::Cell{'O', 15, 5}), screen.at(3, 1));
  EXPECT_EQ((common::Cell{'H', 15, 5}), screen.at(5, 1));
  EXPECT_EQ((common::Cell{' ', 14, 1}), screen.at(4, 80));
  EXPECT_TRUE(rig.console.standard_output().empty());
  // Type-ahead dropped once, exactly one key read, the screen shown.
  EXPECT_EQ(1, rig.console.discards());
  // The key a was used up by the report, so b is next. A report that read two keys, or dropped b
  // with the type-ahead, would fail here.
  EXPECT_EQ(common::CharKey('b'), rig.console.ReadKey());
  EXPECT_GE(rig.console.exact_shows(), 1);
}

// After the echo the cursor is on row 24, the last one that scrolls. The empty line, the report,
// another empty line and the key request each end there, so the text moves up four rows and the
// echo goes from 23 to 19. Row 25 lies outside the scrolled part and keeps its text.
TEST(FatalReport, ScrollsFromTheLastRow) {
  Rig rig(FakeConsole({common::CharKey('a')}));
  common::Screen& screen = rig.console.screen();
  screen.SetPosition(25, 1);
  screen.Write("status row");
  screen.SetPosition(23, 1);
  screen.Write("last echo");
  screen.LineEnd();

  rig.Report(ErrorCode::kDiskFull, {"menu.cc", 100});
  ExpectRows(screen, 19,
             {
                 "last echo",
                 "",
                 "Disk full in module FIXER    at address 204D:99CB",
                 "",
                 "Hit any key to return to system",
                 "",
                 "status row",
             });
}

TEST(FatalReport, RedirectedInputShowsTheReportWithoutKeyRequest) {
  // Only the input is redirected here. The report still goes to the screen, but with no keyboard
  // to answer there is no key request, and the cursor stops on row 3, right below the text.
  Rig rig(FakeConsole::Redirected({}, false));
  rig.Report(ErrorCode::kInputPastEnd, {"menu.cc", 100});
  const common::Screen& screen = rig.console.screen();
  ExpectRows(screen, 1, {"", "Input past end of file in module FIXER    at address 204D:99CB", ""});
  EXPECT_EQ(3, screen.row());
  EXPECT_EQ(0, rig.console.discards());
  EXPECT_TRUE(rig.console.standard_output().empty());
}

// A break has no message line and no address. Its mark follows the entry on the same row, without
// the empty line that opens other reports, and the key request comes on the very next row.
TEST(FatalReport, BreakOffAfterTheEntry) {
  Rig rig(FakeConsole({common::CharKey('a')}));
  common::Screen& screen = rig.console.screen();
  screen.SetPosition(20, 10);
  screen.Write("Choice: 2");
  EXPECT_EQ(1, rig.Report(ErrorCode::kBreak));
  ExpectRows(screen, 20, {"         Choice: 2*Break*", "Hit any key to return to system", ""});
  EXPECT_EQ(22, screen.row());
  // Once at the break, once before the key.
  EXPECT_EQ(2, rig.console.discards());
  // The single key was read by the report, so nothing is left in the queue.
  EXPECT_EQ(std::nullopt, rig.console.ReadKey());
}

TEST(FatalReport, BreakOffRedirected) {
  Rig rig(FakeConsole::Redirected({}, true));
  EXPECT_EQ(1, rig.Report(ErrorCode::kBreak));
  // The mark stands alone, with no line end before or after it.
  EXPECT_EQ("*Break*", rig.console.standard_output());
}

// The third record is cut, and the lines made from the first two must still reach ABC.ASC when the
// report closes the files. The expected lines have the second and sixth numbers exchanged:
// 1,2,3,4,5,6,7 becomes 1,6,3,4,5,2,7.
TEST(FatalReport, BufferedLinesReachTheFile) {
  Rig rig;
  rig.console.set_output_redirected(true);
  rig.files.SetFile("data.out", "\"ABC\",1,2,3,4,5,6,7" CRLF "\"ABC\",8,9,10,11,12,13,14" CRLF
                                "\"ABC\",15,16,17" CRLF);
  EXPECT_EQ(ErrorCode::kInputPastEnd, rig.RunToReport(CreateFiles));
  EXPECT_EQ("1,6,3,4,5,2,7" CRLF "8,13,10,11,12,9,14" CRLF, rig.files.Contents("ABC.ASC"));
  EXPECT_EQ(0, rig.files.open_files());
  // Only the start is compared, because the address follows from the source line that threw and
  // changes with the code.
  EXPECT_EQ(0u, rig.console.standard_output().find(
                    CRLF "Input past end of file in module FIXER    at address "));
}

TEST(FatalReport, FailedWriteOutAddsASecondLine) {
  Rig rig(FakeConsole({common::CharKey('a')}));
  rig.files.SetFile("tr.asc", "x");
  rig.context.files.OpenInput("tr.asc");
  rig.context.files.CreateOutput("tr1.asc");
  rig.context.files.output().Write("buffered line" CRLF);
  // The limit is set after the write into the buffer, so the fault strikes when the report closes
  // the files. Of the 15 buffered bytes only 4 fit.
  rig.files.FailWritesAfter(4);

  EXPECT_EQ(1, rig.Report(ErrorCode::kOverflow));
  const common::Screen& screen = rig.console.screen();
  ExpectRows(screen, 2, {"Overflow in module FIXER    at address B30D:E788", ""});
  // The second report has its own address, raised while closing, so it is matched by form. The
  // text with its address takes 49 columns, and 31 blanks fill the row to 80.
  EXPECT_TRUE(
      std::regex_match(screen.RowText(4), std::regex("Disk full in module FIXER    at address "
                                                     "[0-9A-F]{4}:[0-9A-F]{4} {31}")))
      << screen.RowText(4);
  ExpectRows(screen, 5, {"", "Hit any key to return to system"});
  // The part that fitted holds no whole line, so it is cut off; everything
  // is closed.
  EXPECT_EQ("", rig.files.Contents("tr1.asc"));
  EXPECT_EQ(0, rig.files.open_files());
  // Two messages still make one report: type-ahead is dropped once and a single key request
  // follows both.
  EXPECT_EQ(1, rig.console.discards());
}

// Runs the whole way from a fault in the file system to the bytes the user gets, while the table
// in the test of CodeForFault covers the sorting alone.
TEST(FatalReport, DiskFailuresReachTheUserAsTheirMessages) {
  using common::FileFault;
  const struct {
    FileFault fault;
    bool on_write;  // else on the open of the file to be read
    const char* message;
  } kCases[] = {
      {FileFault::kLocked, false, "Permission denied"},
      {FileFault::kWriteProtected, true, "Permission denied"},
      {FileFault::kNoDevice, false, "Device unavailable"},
      {FileFault::kNotReady, false, "Disk not ready"},
      {FileFault::kMediaError, false, "Disk-media error"},
      {FileFault::kWriteFault, true, "Device fault"},
      {FileFault::kIoError, false, "Device I/O error"},
      {FileFault::kNoSpace, true, "Disk full"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    Rig rig;
    rig.console.set_output_redirected(true);
    rig.files.SetFile("data.out", "\"ABC\",1,2,3,4,5,6,7" CRLF);
    if (c.on_write) {
      // The limit of zero bytes makes the first write to reach the file system fail, so the
      // download must be readable up to then.
      rig.files.FailWritesAfter(0, c.fault);
    } else {
      rig.files.FailOpen("data.out", common::OpenMode::kRead, c.fault);
    }
    // RunToReport gives no value when the action ends without an error, so this catches a planned
    // fault that never struck.
    EXPECT_NE(std::nullopt, rig.RunToReport(CreateFiles)) << "no failure";
    EXPECT_TRUE(
        std::regex_match(rig.console.standard_output(),
                         std::regex(std::string(CRLF) + c.message +
                                    " in module FIXER    at address [0-9A-F]{4}:[0-9A-F]{4}" CRLF)))
        << rig.console.standard_output();
    EXPECT_EQ(0, rig.files.open_files());
  }
}

// The early report is made without a context or an error object, so it has neither module nor
// address, just the message between two line ends.
TEST(FatalReport, EarlyFailure) { EXPECT_EQ(CRLF "Out of memory" CRLF, EarlyFailureReport()); }

}  // namespace
}  // namespace fixer

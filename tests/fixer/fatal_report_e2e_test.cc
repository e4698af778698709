// The fatal report end to end: the real program on the real file system,
// with standard input and output redirected (the report's bytes), and in a
// terminal (the screen, the key request, the break-off).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/detached_run.h"
#include "tests/support/menu_screen.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_terminal.h"

namespace fixer {
namespace {

namespace fs = std::filesystem;
using testing_support::DetachedRun;
using testing_support::kFixerBinary;
using testing_support::ReadFile;
using testing_support::WriteFile;

#define CRLF "\r\n"

// Runs the program in `dir` in a session of its own (no controlling
// terminal, so nothing is drawn), `input` on standard input.
DetachedRun RunRedirected(const fs::path& dir, const std::string& input) {
  // The input is all the program will ever get: after the one choice in it, a further read meets
  // the end of input.
  return testing_support::RunDetached(kFixerBinary, {}, dir, input);
}

// The one report line on standard output, the address in its form.
std::string ReportPattern(const std::string& message) {
  // The message goes into the expression as it is, so one with a character special to regular
  // expressions, such as a bracket or a full stop, would have to be escaped first. The address
  // stays open because it depends on the source line that raised the error.
  return "\r\n" + message + " in module FIXER    at address [0-9A-F]{4}:[0-9A-F]{4}\r\n";
}

// GoogleTest builds a new fixture object for each test, so the tests do not share a folder. The
// cases of one table do share it and have to clear it themselves.
class FatalReportEndToEnd : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
};

TEST_F(FatalReportEndToEnd, RedirectedFailures) {
  // The setups that capture by reference use this string, which is fine because they run inside
  // this test, while it still exists.
  const std::string download = "\"ABC\",1,2,3,4,5,6,7" CRLF;
  const struct {
    const char* name;
    std::function<void(const fs::path&)> setup;
    const char* input;
    const char* message;
    // The complete listing of the folder in order of name, so a stray file left behind fails the
    // case just as a missing one does.
    std::vector<std::string> names_after;
    // The line on standard error that says where.
    const char* where = "";
    bool posix_only = false;
    // No value means that the content is not compared, which is different from expecting an empty
    // file.
    std::optional<std::string> symbol_file_after = std::nullopt;  // ABC.ASC afterwards
  } kCases[] = {
      {"missing download file",
       [](const fs::path&) {},
       "1" CRLF,
       "File not found",
       {},
       "fixer: data.out: File not found\n"},
      {"missing tr.asc",
       [](const fs::path&) {},
       "5" CRLF,
       "File not found",
       {},
       "fixer: tr.asc: File not found\n"},
      {"refused symbol file name",
       [](const fs::path& dir) { WriteFile(dir / "data.out", "\"A?B\",1,2,3,4,5,6,7" CRLF); },
       "1" CRLF,
       "Bad file name",
       {"data.out"},
       "fixer: data.out: line 1: Bad file name (the symbol \"A?B\" cannot name a file)\n"},
      {"cut last record",
       [&](const fs::path& dir) {
         // The first record is whole and the second stops after six of its eight fields. ABC.ASC
         // is expected afterwards, because the first record was already handled when the second
         // failed.
         WriteFile(dir / "data.out", download + "\"ABC\",1,2,3,4,5" CRLF);
       },
       "1" CRLF,
       "Input past end of file",
       {"ABC.ASC", "data.out"},
       "fixer: data.out: line 2: Input past end of file (the record has 6 of its 8 fields)\n"},
      {"directory where a symbol file goes",
       [&](const fs::path& dir) {
         // The download file has to be good here, or the run would fail on data.out and never come
         // to the symbol file.
         WriteFile(dir / "data.out", download);
         fs::create_directory(dir / "ABC.ASC");
       },
       "2" CRLF,
       "Path/File access error",
       {"ABC.ASC", "data.out"},
       "fixer: ABC.ASC: Path/File access error\n"},
      {"read-only symbol file",
       [&](const fs::path& dir) {
         WriteFile(dir / "data.out", download);
         WriteFile(dir / "ABC.ASC", "930226,1,2,3,4,5,6" CRLF);
         // Takes the write bit from owner, group and others alike and leaves the read bits, so the
         // file can still be opened for reading but not for update.
         fs::permissions(dir / "ABC.ASC",
                         fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       "2" CRLF,
       "Path/File access error",
       {"ABC.ASC", "data.out"},
       "fixer: ABC.ASC: Path/File access error\n"},
      // Before, a pipe without a writer kept choice 1 waiting in its open
      // for ever, and /dev/zero was read without end.
      {"download file a named pipe",
       [](const fs::path& dir) { ASSERT_EQ(0, ::mkfifo((dir / "data.out").c_str(), 0600)); },
       "1" CRLF,
       "Path/File access error",
       {"data.out"},
       "fixer: data.out: Path/File access error\n",
       true},
      {"download file a device",
       [](const fs::path& dir) { fs::create_symlink("/dev/zero", dir / "data.out"); },
       "2" CRLF,
       "Path/File access error",
       {"data.out"},
       "fixer: data.out: Path/File access error\n",
       true},
      {"tr.asc a device",
       [](const fs::path& dir) { fs::create_symlink("/dev/zero", dir / "tr.asc"); },
       "5" CRLF,
       "Path/File access error",
       {"tr.asc"},
       "fixer: tr.asc: Path/File access error\n",
       true},
      // Before, choice 2 added the line behind the mark, where no reader
      // sees it.
      {"symbol file with lines behind an early end mark",
       [&](const fs::path& dir) {
         WriteFile(dir / "data.out", download);
         // The mark 0x1A ends the text for a reader, yet 200 more bytes follow it. The run must
         // refuse the file and leave every byte as it was, which the last field of this case
         // compares.
         WriteFile(dir / "ABC.ASC", "930226,1,2,3,4,5,6" CRLF "\x1a" + std::string(200, 'x'));
       },
       "2" CRLF,
       "Path/File access error",
       {"ABC.ASC", "data.out"},
       "fixer: ABC.ASC: Path/File access error\n",
       false,
       "930226,1,2,3,4,5,6" CRLF "\x1a" + std::string(200, 'x')},
      {"symbol file on a full disk",
       [&](const fs::path& dir) {
         WriteFile(dir / "data.out", download);
         // Opening /dev/full succeeds and writing to it fails for lack of space, so this case gets
         // past the open and fails when the data is written out.
         fs::create_symlink("/dev/full", dir / "ABC.ASC");
       },
       "1" CRLF,
       "Disk full",
       {"ABC.ASC", "data.out"},
       "fixer: ABC.ASC: Disk full\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The full disk is the POSIX device /dev/full, which a Windows program
    // does not reach as a device of its own; nor does it reach a POSIX
    // named pipe or a link to a POSIX device.
    if (testing_support::kWindowsUnderTest &&
        (std::string_view(c.message) == "Disk full" || c.posix_only)) {
      continue;
    }
    // Removing the folder itself, and not just known files, gives each case an empty start. The
    // case of the missing tr.asc, for one, expects an empty listing at the end.
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    c.setup(dir_.path());
    const DetachedRun outcome = RunRedirected(dir_.path(), c.input);
    EXPECT_EQ(1, outcome.status);
    // regex_match has to cover the whole output, so a second report, a key request or an echoed
    // menu would fail the case.
    EXPECT_TRUE(std::regex_match(outcome.out, std::regex(ReportPattern(c.message)))) << outcome.out;
    EXPECT_EQ(c.where, outcome.err);
    EXPECT_EQ(c.names_after, dir_.Names());
    if (c.symbol_file_after) {
      EXPECT_EQ(*c.symbol_file_after, ReadFile(dir_ / "ABC.ASC"));
    }
  }
  // The folder still holds what the last case left, the full disk. Its link must survive, which
  // shows that the program wrote through it and did not put a plain file in its place. A case
  // added after that one would break this check.
  if (!testing_support::kWindowsUnderTest) {
    EXPECT_TRUE(fs::is_symlink(dir_ / "ABC.ASC"));
  }
}

// The conversion itself succeeds, and the failure comes only when the result should take the place
// of tr.asc. Both files remain: the original unchanged and the finished result in tr1.asc. The
// expected prices have their fraction in thirty-seconds: 98.5 is 98 and 16/32, written 98.16, and
// 99.25 is 99 and 8/32, written 99.08.
TEST_F(FatalReportEndToEnd, ReadOnlyTrAscIsNotReplaced) {
  const std::string original = "940103,98.5,99.25,98,99,1,2" CRLF;
  WriteFile(dir_ / "tr.asc", original);
  fs::permissions(dir_ / "tr.asc",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const DetachedRun outcome = RunRedirected(dir_.path(), "5" CRLF);
  EXPECT_EQ(1, outcome.status);
  EXPECT_TRUE(std::regex_match(outcome.out, std::regex(ReportPattern("Path/File access error"))))
      << outcome.out;
  EXPECT_EQ(original, ReadFile(dir_ / "tr.asc"));
  EXPECT_EQ("940103,98.16,99.08,98,99,1,2" CRLF, ReadFile(dir_ / "tr1.asc"));
  // Where the system refuses to delete a read-only file, the folder can be cleaned up only once
  // the write bit is back.
  fs::permissions(dir_ / "tr.asc", fs::perms::owner_write, fs::perm_options::add);
}

// The third record has a price of 40000, which does not fit. The two records before it must be in
// tr1.asc, converted and complete, while tr.asc keeps its old bytes because the replacement is
// never reached. Whole prices such as 97 come out without a fraction.
TEST_F(FatalReportEndToEnd, OverflowInTheBondFixKeepsTheRecordsBefore) {
  const std::string original = "940103,98.5,99.25,98,99,1,2" CRLF "940104,97,97,97,97,1,2" CRLF
                               "940105,98,40000,98,98,1,2" CRLF;
  WriteFile(dir_ / "tr.asc", original);
  const DetachedRun outcome = RunRedirected(dir_.path(), "5" CRLF);
  EXPECT_EQ(1, outcome.status);
  EXPECT_TRUE(std::regex_match(outcome.out, std::regex(ReportPattern("Overflow")))) << outcome.out;
  EXPECT_EQ(original, ReadFile(dir_ / "tr.asc"));
  EXPECT_EQ("940103,98.16,99.08,98,99,1,2" CRLF "940104,97,97,97,97,1,2" CRLF,
            ReadFile(dir_ / "tr1.asc"));
}

// The folder stays empty, so choice 5 misses tr.asc and choice 1 misses data.out. Both print the
// same message, File not found, so the last comparison can differ only in the address.
TEST_F(FatalReportEndToEnd, SameFailureSameAddress) {
  const DetachedRun first = RunRedirected(dir_.path(), "5" CRLF);
  const DetachedRun second = RunRedirected(dir_.path(), "5" CRLF);
  EXPECT_EQ(first.out, second.out);
  const DetachedRun other = RunRedirected(dir_.path(), "1" CRLF);
  EXPECT_NE(first.out, other.out);
}

TEST_F(FatalReportEndToEnd, ReportOnTheScreenWaitsForAKey) {
  SKIP_WITHOUT_TMUX();
  // The second record fails on its first price, so exactly one converted line stands on the screen
  // above the report.
  WriteFile(dir_ / "tr.asc", "940103,98.5,99.25,98,99,1,2" CRLF "940105,40000,1,1,1,1,2" CRLF);
  testing_support::TmuxTerminal::Options options;
  options.working_directory = dir_.path().string();
  // The shell outlives the program and prints its exit status, which gives the test a text to wait
  // for after the program has ended.
  const std::string command = std::string(kFixerBinary) + "; echo \"fixer status $?\"";
  testing_support::TmuxTerminal term({"sh", "-c", command}, options);
  ASSERT_TRUE(term.started());
  // Keys are sent only once the menu waits for its entry, so that none can arrive before the
  // program is ready to take it.
  ASSERT_TRUE(term.WaitFor(testing_support::ShowsMenuAtItsEntry)) << term.last().Text();
  term.SendText("5");
  term.SendKeys({"Enter"});
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system")) << term.last().Text();
  const testing_support::TmuxScreen screen = term.WaitStable();
  // A result of 0 means that the row begins with this text; a text not found gives npos and fails
  // as well.
  EXPECT_EQ(0u, screen.Row(1).find(" 940103        98.16 99.08 98.00 99.00")) << screen.Text();
  EXPECT_EQ(std::string(80, ' '), screen.Row(2));
  // The trailing blanks in the expression take up the rest of the row, since the match has to
  // cover its full width.
  EXPECT_TRUE(std::regex_match(
      screen.Row(3),
      std::regex("Overflow in module FIXER    at address [0-9A-F]{4}:[0-9A-F]{4} *")))
      << screen.Text();
  EXPECT_EQ(std::string(80, ' '), screen.Row(4));
  EXPECT_EQ(0u, screen.Row(5).find("Hit any key to return to system "));
  // The report keeps the menu's colours that the clear left on the screen.
  EXPECT_EQ(15, screen.at(3, 1).fg);
  EXPECT_EQ(5, screen.at(3, 1).bg);
  // Standard error is the same terminal here, so a line written too early would land in the middle
  // of the report.
  EXPECT_FALSE(screen.Contains("fixer: ")) << "no line on standard error before the key";
  EXPECT_FALSE(term.Exited());
  term.SendText("x");
  ASSERT_TRUE(term.WaitExit());
  // Once the terminal is given back, one line says where, above the shell's.
  ASSERT_TRUE(term.WaitForText("fixer status 1")) << term.last().Text();
  const std::string text = term.last().Text();
  const std::size_t where = text.find("fixer: tr.asc: line 2: Overflow (price 40000 does not fit)");
  EXPECT_NE(std::string::npos, where) << text;
  EXPECT_LT(where, text.find("fixer status 1")) << text;
}

TEST_F(FatalReportEndToEnd, BreakOffAtTheMenuEntry) {
  SKIP_WITHOUT_TMUX();
  testing_support::TmuxTerminal::Options options;
  options.working_directory = dir_.path().string();
  // stty prints the terminal modes after the program has ended, which is how the test sees whether
  // they were put back.
  const std::string command = std::string(kFixerBinary) + "; echo \"fixer status $?\"; stty -a";
  testing_support::TmuxTerminal term({"sh", "-c", command}, options);
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.WaitFor(testing_support::ShowsMenuAtItsEntry)) << term.last().Text();
  term.SendText("2");
  // The typed 2 has to be on the screen before the break, because the row looked for below shows
  // both together.
  term.WaitStable();
  term.SendKeys({"C-c"});
  ASSERT_TRUE(term.WaitForText("Hit any key to return to system")) << term.last().Text();
  const testing_support::TmuxScreen screen = term.WaitStable();
  int row = 0;
  // Rows count from 1, so 0 is free to mean that no row matched.
  for (int r = 1; r <= screen.rows; ++r) {
    if (screen.Row(r).find("2*Break*") != std::string::npos) row = r;
  }
  ASSERT_NE(0, row) << screen.Text();
  EXPECT_TRUE(screen.Row(row).find("6.)? 2*Break*") != std::string::npos) << screen.Text();
  // Makes sure that there is a row below, before the next check reads it.
  ASSERT_LT(row, screen.rows);
  EXPECT_EQ(0u, screen.Row(row + 1).find("Hit any key to return to system")) << screen.Text();
  term.SendText("x");
  ASSERT_TRUE(term.WaitExit());
  // The terminal is back in its normal mode, the cursor shown.
  ASSERT_TRUE(term.WaitForText("icanon")) << term.last().Text();
  EXPECT_TRUE(term.last().Contains("fixer status 1")) << term.last().Text();
  const testing_support::TmuxScreen after = term.WaitStable();
  // The wait above is also satisfied by -icanon, which contains the same letters, so the minus
  // sign has to be ruled out here.
  EXPECT_FALSE(after.Contains("-icanon")) << after.Text();
  // The blank after -echo matters: stty also lists modes such as -echonl, which are normally off
  // and would match without it.
  EXPECT_FALSE(after.Contains("-echo ")) << after.Text();
  EXPECT_FALSE(after.Contains("-isig")) << after.Text();
  EXPECT_TRUE(after.cursor.visible);
}

}  // namespace
}  // namespace fixer

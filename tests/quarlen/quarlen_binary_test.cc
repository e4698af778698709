// The built program run as a child process without a terminal: exit
// statuses, standard output and error, and the files it leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/detached_run.h"
#include "tests/support/paths.h"
#include "tests/support/program_answers.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::DetachedRun;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Runs quarlen with `args` in `dir`, standard input from `input`, in a
// session of its own, so that it has no controlling terminal.
DetachedRun RunQuarlen(const TempDir& dir, const std::vector<std::string>& args,
                    const std::string& input = "") {
  // Relative names in `args` resolve against `dir`, so "out.txt" given here is the file a test
  // then reads as dir / "out.txt".
  return testing_support::RunDetached(testing_support::kQuarlenBinary, args, dir.path(),
                                      input);
}

// Compared with the whole of standard output, so wording and the CR LF line ends both count.
constexpr std::string_view kUsage =
    "Must have 0 or 2 parameters -\r\n0 will give prompts:\r\n"
    "for 2, give input file, output file\r\n";

// One input covers four rules: the comma inside quotes stays while the two outside become tabs,
// the quotes themselves go, the empty line writes nothing, and the last record gets a CR LF
// although the input ends without one.
TEST(QuarlenProgramTest, ConvertsTheNamedFiles) {
  TempDir dir;
  WriteFile(dir / "in.csv", "\"Smith, John\",42,\"x\"\r\n\r\nb,c");
  const DetachedRun run = RunQuarlen(dir, {"in.csv", "out.txt"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.out);  // no terminal: no reports anywhere
  EXPECT_EQ("", run.err);
  EXPECT_EQ("Smith, John\t42\tx\r\nb\tc\r\n", ReadFile(dir / "out.txt"));
}

TEST(QuarlenProgramTest, UsageForAnyOtherNumberOfNames) {
  TempDir dir;
  WriteFile(dir / "in.csv", "a\r\n");
  // The last case is a single argument with a tab inside. It counts as one name and must not be
  // split into two, which would convert in.csv and create out.txt.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"in.csv"}, {"in.csv", "out.txt", "more.txt"}, {"in.csv\tout.txt"}}) {
    const DetachedRun run = RunQuarlen(dir, args);
    // Status 2 sets a wrong call apart from a failed run, which ends with 1.
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(kUsage, run.out);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "more.txt"));
  }
}

TEST(QuarlenProgramTest, AnswersHelpAndVersion) {
  TempDir dir;
  testing_support::ExpectHelpAndVersion(testing_support::kQuarlenBinary, "quarlen",
                                        dir.path());
  // Asked for among the names, help is given and no file is touched.
  WriteFile(dir / "in.csv", "a,b\r\n");
  // Two arguments would pass the count check, so the option has to be recognised before the second
  // word is taken as an output name.
  const DetachedRun run = RunQuarlen(dir, {"in.csv", "--help"});
  EXPECT_EQ(0, run.status);
  // rfind from position 0 can match only at the very start, so the text after the first line is
  // left open.
  EXPECT_EQ(0u, run.out.rfind("Usage: quarlen INPUT OUTPUT\n", 0)) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "--help"));
}

TEST(QuarlenProgramTest, AsksForTheNamesWhenGivenNone) {
  TempDir dir;
  WriteFile(dir / "in.csv", "a,b\r\n");
  // The CR before each LF must be dropped from the answer, or the name looked up would be
  // "in.csv\r".
  const DetachedRun run = RunQuarlen(dir, {}, "in.csv\r\nout.txt\r\n");
  EXPECT_EQ(0, run.status);
  // No terminal echoes the input here, so the names after the prompts are written by the program
  // itself.
  EXPECT_EQ(
      "Name of CSV file to be converted?\r\nin.csv\r\n"
      "Name of tab-separated file to create?\r\nout.txt\r\n",
      run.out);
  EXPECT_EQ("a\tb\r\n", ReadFile(dir / "out.txt"));
}

TEST(QuarlenProgramTest, FailuresAreReported) {
  TempDir dir;
  WriteFile(dir / "in.csv", "a,b\r\n");
  WriteFile(dir / "old.txt", "old\r\n");
  {
    const DetachedRun run = RunQuarlen(dir, {"missing.csv", "old.txt"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(
        "quarlen: cannot open input file \"missing.csv\": No such file or "
        "directory\n",
        run.err);
    EXPECT_EQ("old\r\n", ReadFile(dir / "old.txt"));
  }
  {
    // The two spellings differ as strings, so comparing the names alone would not catch this.
    const DetachedRun run = RunQuarlen(dir, {"in.csv", "./in.csv"});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("are the same file")) << run.err;
    EXPECT_EQ("a,b\r\n", ReadFile(dir / "in.csv"));
  }
  // On Linux /dev/full opens normally and fails each write with ENOSPC, which reaches the write
  // error without filling a disk.
  if (access("/dev/full", W_OK) == 0) {
    const DetachedRun run = RunQuarlen(dir, {"in.csv", "/dev/full"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(
        "quarlen: cannot write output file \"/dev/full\": No space left on "
        "device\n",
        run.err);
  }
  {
    // An empty answer names no file.
    const DetachedRun run = RunQuarlen(dir, {}, "\n\n");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(
        "quarlen: cannot open input file \"\": No such file or directory\n",
        run.err);
  }
}

}  // namespace

// The built program run as a child process without a terminal: exit
// statuses, standard output and error, and the files it leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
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
  return testing_support::RunDetached(testing_support::kQuarlenBinary, args, dir.path(), input);
}

// Runs the shell command line `script` in `dir` away from any terminal;
// "Q" in it stands for the quarlen program.
DetachedRun RunShell(const TempDir& dir, std::string script) {
  for (std::size_t at = script.find('Q'); at != std::string::npos; at = script.find('Q', at)) {
    script.replace(at, 1, testing_support::kQuarlenBinary);
    at += std::string_view(testing_support::kQuarlenBinary).size();
  }
  return testing_support::RunDetached("/bin/sh", {"-c", script}, dir.path());
}

// Lines "r1,x" to "rN,x" and what quarlen makes of them.
std::string Records(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "r" + std::to_string(i) + ",x\r\n";
  return s;
}
std::string Converted(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "r" + std::to_string(i) + "\tx\r\n";
  return s;
}

constexpr std::string_view kUsage =
    "Must have 0 or 2 parameters -\r\n0 will give prompts:\r\n"
    "for 2, give input file, output file\r\n";

TEST(QuarlenProgramTest, ConvertsTheNamedFiles) {
  TempDir dir;
  WriteFile(dir / "in.csv", "\"Smith, John\",42,\"x\"\r\n\r\nb,c");
  const DetachedRun run = RunQuarlen(dir, {"in.csv", "out.txt"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.out);  // no terminal: no reports anywhere
  EXPECT_EQ("", run.err);
  EXPECT_EQ("Smith, John\t42\tx\r\nb\tc\r\n", ReadFile(dir / "out.txt"));
}

TEST(QuarlenProgramTest, NamesAreTheWordsAsTheShellGivesThem) {
  TempDir dir;
  WriteFile(dir / "my quotes.csv", "a,b\r\n");
  const DetachedRun run = RunQuarlen(dir, {"my quotes.csv", "out put.txt"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("a\tb\r\n", ReadFile(dir / "out put.txt"));
}

// "-" is standard input as the input and standard output as the output;
// standard output is written on from where it stands (`>>` appends).
TEST(QuarlenProgramTest, TheStandardStreamsInAPipeline) {
  TempDir dir;
  {
    const DetachedRun run = RunShell(dir, "printf 'a,b\\r\\n' | Q - - | od -An -c");
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("   a  \\t   b  \\r  \\n\n", run.out);
  }
  {
    WriteFile(dir / "in.csv", "c,d\r\n");
    WriteFile(dir / "old.txt", "old\r\n");
    const DetachedRun run = RunShell(dir, "Q in.csv - >> old.txt");
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("old\r\nc\td\r\n", ReadFile(dir / "old.txt"));
  }
}

// "-" typed as the input name takes what standard input holds after the
// answers: nothing of it was read with them.
TEST(QuarlenProgramTest, TheStandardInputAfterTheAnswers) {
  TempDir dir;
  const DetachedRun run = RunShell(dir, "printf -- '-\\r\\nout.txt\\r\\na,b\\r\\nc,d\\r\\n' | Q");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("a\tb\r\nc\td\r\n", ReadFile(dir / "out.txt"));
}

// An input that did not change is never taken for one that did: a standard
// input that stands past its start when quarlen gets it (a line the shell
// read, the answers in one file with the data), and a file whose size the
// system gives as 0.
TEST(QuarlenProgramTest, AnInputReadFromWhereItStandsIsNoChangedInput) {
  TempDir dir;
  WriteFile(dir / "in.csv", "names\r\n" + Records(3));
  WriteFile(dir / "answers.txt", "-\r\nout.txt\r\n" + Records(3));
  const struct {
    const char* script;
    std::optional<std::string> out;  // nullopt: any lines
  } kCases[] = {
      {"{ read names; Q - out.txt; } < in.csv", Converted(3)},
      {"Q < answers.txt > /dev/null", Converted(3)},
      {"Q /proc/self/mounts out.txt", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    std::filesystem::remove(dir / "out.txt");
    const DetachedRun run = RunShell(dir, c.script);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    const std::string out = ReadFile(dir / "out.txt").value_or("");
    if (c.out) {
      EXPECT_EQ(*c.out, out);
    } else {
      EXPECT_NE("", out);
    }
  }
}

// A byte 26 ends the data; what lies behind it but further marks (a file
// joined from two) is named in one line on standard error, and the run
// still ends with status 0. A pipe is not read past the mark.
TEST(QuarlenProgramTest, DataBehindTheEndMarkIsNamed) {
  TempDir dir;
  const std::string joined = Records(3) + "\x1a" + Records(5);
  WriteFile(dir / "joined.asc", joined);
  WriteFile(dir / "marks.asc", Records(3) + "\x1a\x1a");
  WriteFile(dir / "named.asc", "names\r\n" + joined);
  const std::string big = Records(200000);
  WriteFile(dir / "big.asc", big + "\x1a\x1a" + "tail,x\r\n");
  auto note = [](const char* name, std::size_t at, std::size_t behind) {
    return "quarlen: input file \"" + std::string(name) + "\": the end mark (byte 26) at offset " +
           std::to_string(at) + " ends the data; " + std::to_string(behind) +
           " bytes behind it were not converted\n";
  };
  const std::size_t three = Records(3).size();
  const struct {
    const char* name;
    const char* script;
    std::string err;
    std::string out;
  } kCases[] = {
      {"a file joined from two", "Q joined.asc out.txt",
       note("joined.asc", three, Records(5).size()), Converted(3)},
      {"only marks behind it", "Q marks.asc out.txt", "", Converted(3)},
      {"a standard input past its start, the offset the file's",
       "{ read names; Q - out.txt; } < named.asc", note("-", 7 + three, Records(5).size()),
       Converted(3)},
      {"a pipe", "cat joined.asc | Q - out.txt", "", Converted(3)},
      {"blocks into the file", "Q big.asc out.txt", note("big.asc", big.size(), 9),
       Converted(200000)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const DetachedRun run = RunShell(dir, c.script);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(c.err, run.err);
    EXPECT_TRUE(c.out == ReadFile(dir / "out.txt")) << "output differs";
  }
}

// The output is never the input: standard output appending to the input
// file, /dev/stdin twice on a pipe (without the refusal both would read
// back their own output for ever; `timeout` ends such a run).
TEST(QuarlenProgramTest, OneFileAsInputAndOutputIsRefused) {
  TempDir dir;
  WriteFile(dir / "in.csv", "a,b\r\n");
  const struct {
    const char* script;
  } kCases[] = {
      {"timeout 20 Q in.csv - >> in.csv"},
      {"timeout 20 Q - in.csv < in.csv"},
      {"printf 'a,b\\r\\n' | timeout 20 Q /dev/stdin /dev/stdin"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    const DetachedRun run = RunShell(dir, c.script);
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("are the same file")) << run.err;
    EXPECT_EQ("a,b\r\n", ReadFile(dir / "in.csv"));
  }
}

// One file seen through two mounts, in a mount namespace of the test's own:
// a bind mount (the same device and inode) and an overlay's merged and
// upper paths (two devices). Needs unshare(1) and the right to mount.
TEST(QuarlenProgramTest, OneFileThroughTwoMountsIsRefused) {
  TempDir dir;
  const struct {
    const char* name;
    const char* mount;
    const char* input;
    const char* output;
    const char* file;  // where the input's bytes stay, outside the namespace
  } kCases[] = {
      {"bind mount", "mount --bind a b", "a/f.csv", "b/f.csv", "a/f.csv"},
      {"overlay, merged as input", "mount -t overlay overlay -o lowerdir=l,upperdir=u,workdir=w m",
       "m/f.csv", "u/f.csv", "u/f.csv"},
      {"overlay, upper as input", "mount -t overlay overlay -o lowerdir=l,upperdir=u,workdir=w m",
       "u/f.csv", "m/f.csv", "u/f.csv"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const char* sub : {"a", "b", "l", "u", "w", "m"}) {
      std::filesystem::create_directories(dir.path() / sub);
    }
    WriteFile(dir / "a/f.csv", "a,b\r\n");
    WriteFile(dir / "u/f.csv", "a,b\r\n");
    const DetachedRun run = RunShell(
        dir, std::string("unshare -m true 2>/dev/null || exit 77; exec unshare -m sh -c '") +
                 c.mount + " 2>/dev/null || exit 77; exec Q " + c.input + " " + c.output + "'");
    if (run.status == 77) GTEST_SKIP() << "no private mount namespace or mount right here";
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("are the same file")) << run.err;
    EXPECT_EQ("a,b\r\n", ReadFile(dir / c.file));
  }
}

// Failures that come from the process's surroundings end the run with a
// message naming the system's reason, exit status 1, and an output of whole
// lines; no signal ends it.
TEST(QuarlenProgramTest, SurroundingsThatStopTheRunAreReported) {
  TempDir dir;
  WriteFile(dir / "big.csv", Records(200000));
  std::filesystem::create_directory(dir.path() / "adir");
  // 1 MB of old lines in out.txt, more than a run appending to it writes
  // before the limit, which a cut back to 0 + the run's bytes would lose.
  std::string old_lines;
  for (int i = 0; old_lines.size() < 1000000; ++i) old_lines += "old" + std::to_string(i) + "\r\n";
  const struct {
    const char* name;
    const char* script;
    std::string err;
    bool lines_kept = false;  // lines that fitted stay in the output
    std::string before = "";  // out.txt before the run
  } kCases[] = {
      // The reader of the pipe is gone before quarlen has written 64 KiB.
      {"a closed pipe", "(Q big.csv -; echo $? >&2) | true",
       "quarlen: cannot write output file \"-\": Broken pipe\n1\n"},
      {"a file size limit", "ulimit -f 1; Q big.csv out.txt",
       "quarlen: cannot write output file \"out.txt\": File too large\n", true},
      // The shell opens out.txt with O_APPEND at offset 0: the lines it held
      // stay, and the run's own are cut back to whole ones behind them.
      {"a file size limit behind the shell's >>", "ulimit -f 2600; Q big.csv - >> out.txt",
       "quarlen: cannot write output file \"-\": File too large\n", true, old_lines},
      {"a directory as the input", "Q adir out.txt",
       "quarlen: cannot read input file \"adir\": Is a directory\n"},
      {"a directory as the output", "Q big.csv adir",
       "quarlen: cannot create output file \"adir\": Is a directory\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "out.txt");
    if (!c.before.empty()) WriteFile(dir / "out.txt", c.before);
    const DetachedRun run = RunShell(dir, c.script);
    EXPECT_EQ(c.err, run.err);
    const auto file = ReadFile(dir / "out.txt");
    if (!file) continue;
    EXPECT_EQ(1, run.status);
    // (Compared as booleans: a diff of a megabyte would take minutes.)
    ASSERT_TRUE(file->compare(0, c.before.size(), c.before) == 0)
        << "what the output held is lost: " << file->size() << " bytes left";
    const std::string out = file->substr(c.before.size());
    // Whole lines, and all of them within the limit.
    EXPECT_TRUE(Converted(static_cast<int>(out.size() / 6)).substr(0, out.size()) == out)
        << "the run's lines differ: " << out.size() << " bytes";
    EXPECT_TRUE(out.empty() || out.back() == '\n');
    EXPECT_EQ(c.lines_kept, !out.empty());
  }
}

// Under a limit of the address space that leaves too little for the
// buffers, the run ends with a message, and an existing output keeps what
// it held; with enough it converts.
TEST(QuarlenProgramTest, OutOfMemoryLeavesTheOutputAlone) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers need more address space than any limit leaves";
#else
  if (testing_support::kProgramsEmulated) {
    GTEST_SKIP() << "the address-space limit falls on the emulator, which needs far more "
                    "than the program";
  }
  TempDir dir;
  WriteFile(dir / "in.csv", "a,b\r\n");
  int out_of_memory = 0;
  for (int limit_kb = 2000; limit_kb <= 40000; limit_kb += 500) {
    SCOPED_TRACE(limit_kb);
    WriteFile(dir / "old.txt", "old\r\n");
    const DetachedRun run =
        RunShell(dir, "ulimit -v " + std::to_string(limit_kb) + "; exec Q in.csv old.txt");
    if (run.status == 0) {
      EXPECT_EQ("a\tb\r\n", ReadFile(dir / "old.txt"));
      break;
    }
    EXPECT_EQ("old\r\n", ReadFile(dir / "old.txt"));
    if (run.status == 127) continue;  // too little to load the program at all
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("quarlen: out of memory\n", run.err);
    ++out_of_memory;
  }
  EXPECT_GT(out_of_memory, 0);
#endif
}

TEST(QuarlenProgramTest, UsageForAnyOtherNumberOfNames) {
  TempDir dir;
  WriteFile(dir / "in.csv", "a\r\n");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"in.csv"}, {"in.csv", "out.txt", "more.txt"}, {"in.csv out.txt"}}) {
    const DetachedRun run = RunQuarlen(dir, args);
    EXPECT_EQ(2, run.status);
    EXPECT_EQ(kUsage, run.out);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "more.txt"));
  }
}

TEST(QuarlenProgramTest, AnswersHelpAndVersion) {
  TempDir dir;
  testing_support::ExpectHelpAndVersion(testing_support::kQuarlenBinary, "quarlen", dir.path());
  // Asked for among the names, help is given and no file is touched.
  WriteFile(dir / "in.csv", "a,b\r\n");
  const DetachedRun run = RunQuarlen(dir, {"in.csv", "--help"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(0u, run.out.rfind("Usage: quarlen INPUT OUTPUT\n", 0)) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "--help"));
}

TEST(QuarlenProgramTest, AsksForTheNamesWhenGivenNone) {
  TempDir dir;
  WriteFile(dir / "in.csv", "a,b\r\n");
  const DetachedRun run = RunQuarlen(dir, {}, "in.csv\r\nout.txt\r\n");
  EXPECT_EQ(0, run.status);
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
    const DetachedRun run = RunQuarlen(dir, {"in.csv", "./in.csv"});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.err.find("are the same file")) << run.err;
    EXPECT_EQ("a,b\r\n", ReadFile(dir / "in.csv"));
  }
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
    EXPECT_EQ("quarlen: cannot open input file \"\": No such file or directory\n", run.err);
  }
}

}  // namespace

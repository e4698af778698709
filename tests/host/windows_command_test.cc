// The Windows command processor, run in a temporary folder (under Wine in
// the Windows leg, whose cmd.exe runs the commands).

#include "host/windows_command.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace {

using common::CommandOutcome;
using common::WindowsCommandProcessor;

TEST(WindowsCommandLineTest, ProcessorQuotedThenSlashCAndTheCommand) {
  EXPECT_EQ(L"\"cmd.exe\"", common::CommandLineFor(L"cmd.exe", ""));
  EXPECT_EQ(L"\"C:\\DOS 6\\COMMAND.COM\" /C datafix.bat",
            common::CommandLineFor(L"C:\\DOS 6\\COMMAND.COM", "datafix.bat"));
  // The command's bytes are code page 437 text.
  EXPECT_EQ(L"\"cmd.exe\" /C echo caf\u00e9", common::CommandLineFor(L"cmd.exe", "echo caf\x82"));
  // A private copy of a batch file: its name quoted inside the quotes that
  // the processor takes off.
  EXPECT_EQ(
      L"\"cmd.exe\" /C \"\"C:\\my temp\\fixer-1-0.bat\" a \"b c\"\"",
      common::CommandLineForScript(L"cmd.exe", L"C:\\my temp\\fixer-1-0.bat", {"a", "\"b", "c\""}));
}

// Runs in `dir` with COMSPEC set to `comspec` (unset when null).
class WindowsCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    SetEnvironmentVariableW(L"COMSPEC", nullptr);
  }
  common::CommandResult Run(const wchar_t* comspec, std::string_view command) {
    SetEnvironmentVariableW(L"COMSPEC", comspec);
    return WindowsCommandProcessor().Run(command);
  }

  testing_support::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(WindowsCommandTest, CommandsAndCrLfBatchFilesRunThroughCmd) {
  EXPECT_EQ(common::CommandResult(CommandOutcome::kRan), Run(nullptr, "echo ran> ran.txt"));
  EXPECT_EQ("ran\r\n", dir_.Read("ran.txt"));
  dir_.Write("datafix.bat", "REM a batch file as DOS keeps it\r\necho batch> batch.txt\r\n");
  EXPECT_EQ(common::CommandResult(CommandOutcome::kRan), Run(L"cmd.exe", "DATAFIX.BAT"));
  EXPECT_EQ("batch\r\n", dir_.Read("batch.txt"));
}

// A batch file ends at its first Ctrl+Z, as on DOS and as on POSIX: the
// processor runs a private copy of what stands before it (in the temporary
// folder, gone afterwards), with the words of the command. One that holds a
// NUL byte is not run. The exit status comes back.
TEST_F(WindowsCommandTest, BatchFilesEndAtTheirFirstControlZ) {
  const std::filesystem::path temp = dir_.path() / "temp";
  std::filesystem::create_directory(temp);
  SetEnvironmentVariableW(L"TMP", temp.wstring().c_str());
  dir_.Write("datafix.bat", "echo %1> one.txt\r\n\x1a\r\necho late> late.txt\r\n");
  EXPECT_EQ(common::CommandResult(CommandOutcome::kRan, 0), Run(nullptr, "datafix.bat word"));
  dir_.Write("glued.bat", "echo two> two.txt\x1a");
  EXPECT_EQ(common::CommandResult(CommandOutcome::kRan, 0), Run(nullptr, "glued.bat"));
  dir_.Write("zero.bat", std::string("echo nul> zero.txt\r\n\0\r\n", 23));
  EXPECT_EQ(common::CommandResult(CommandOutcome::kNotText), Run(nullptr, "zero.bat"));
  dir_.Write("status.bat", "exit 3\r\n");
  EXPECT_EQ(common::CommandResult(CommandOutcome::kRan, 3), Run(nullptr, "status.bat"));
  SetEnvironmentVariableW(L"TMP", nullptr);
  EXPECT_EQ("word\r\n", dir_.Read("one.txt"));
  EXPECT_FALSE(dir_.Read("late.txt").has_value());
  EXPECT_EQ("two\r\n", dir_.Read("two.txt"));
  EXPECT_FALSE(dir_.Read("zero.txt").has_value());
  EXPECT_TRUE(std::filesystem::is_empty(temp));
}

TEST_F(WindowsCommandTest, AProcessorThatCannotStart) {
  EXPECT_EQ(common::CommandResult(CommandOutcome::kCannotStart),
            Run(L"no-such-processor.exe", "echo x"));
}

}  // namespace

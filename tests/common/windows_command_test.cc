// The Windows command processor, run in a temporary folder (under Wine in
// the Windows leg, whose cmd.exe runs the commands).

#include "common/windows_command.h"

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
  CommandOutcome Run(const wchar_t* comspec, std::string_view command) {
    SetEnvironmentVariableW(L"COMSPEC", comspec);
    return WindowsCommandProcessor().Run(command);
  }

  testing_support::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(WindowsCommandTest, CommandsAndCrLfBatchFilesRunThroughCmd) {
  EXPECT_EQ(CommandOutcome::kRan, Run(nullptr, "echo ran> ran.txt"));
  EXPECT_EQ("ran\r\n", dir_.Read("ran.txt"));
  dir_.Write("datafix.bat", "REM a batch file as DOS keeps it\r\necho batch> batch.txt\r\n");
  EXPECT_EQ(CommandOutcome::kRan, Run(L"cmd.exe", "DATAFIX.BAT"));
  EXPECT_EQ("batch\r\n", dir_.Read("batch.txt"));
}

TEST_F(WindowsCommandTest, AProcessorThatCannotStart) {
  EXPECT_EQ(CommandOutcome::kCannotStart, Run(L"no-such-processor.exe", "echo x"));
}

}  // namespace

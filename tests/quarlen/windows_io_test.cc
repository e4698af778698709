// quarlen's files on Windows (under Wine in the Windows leg).

#include "quarlen/windows_io.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "quarlen/tty_reports.h"
#include "tests/support/csv_reference.h"
#include "tests/support/temp_dir.h"

namespace quarlen {
namespace {

using common::FileFault;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(WindowsOpenFilesTest, MissingInputAndTheInputUnderAnotherSpelling) {
  TempDir dir;
  WriteFile(dir / "out.txt", "keep me\r\n");
  const OpenedFiles missing = OpenConversionFiles({dir / "missing.csv", dir / "out.txt"});
  EXPECT_EQ(RunFailure::kOpenInput, missing.outcome.failure);
  EXPECT_EQ(FileFault::kNotFound, missing.outcome.fault);
  EXPECT_EQ("keep me\r\n", ReadFile(dir / "out.txt"));
  const OpenedFiles empty_name = OpenConversionFiles({"", dir / "out.txt"});
  EXPECT_EQ(FileFault::kNotFound, empty_name.outcome.fault);

  WriteFile(dir / "in.csv", "a,b\r\n");
  for (const std::string& other : {dir / "IN.CSV", (dir.path() / "." / "In.Csv").string()}) {
    SCOPED_TRACE(other);
    const OpenedFiles same = OpenConversionFiles({dir / "in.csv", other});
    EXPECT_EQ(RunFailure::kSameFile, same.outcome.failure);
    EXPECT_EQ(nullptr, same.output);
    EXPECT_EQ("a,b\r\n", ReadFile(dir / "in.csv"));
  }
}

// Records of every length up to a few thousand bytes, so that blocks and
// slices end inside records, quoted stretches and CR LF pairs.
std::string ManyRecords() {
  std::string input;
  for (int i = 0; input.size() < 2 * kSliceSize + 12345; ++i) {
    input += "\"q" + std::string(static_cast<std::size_t>(i * 37 % 3001), ',') + "\",x" +
             std::to_string(i) + (i % 5 == 0 ? "\n" : "\r\n");
  }
  return input;
}

TEST(WindowsOpenFilesTest, AFileOfSeveralSlicesAndAPipeGiveTheSameLines) {
  const std::string input = ManyRecords();
  const quarlen_testing::Converted want = quarlen_testing::ReferenceConvert(input);
  TempDir dir;
  WriteFile(dir / "in.csv", input);
  {
    OpenedFiles files = OpenConversionFiles({dir / "in.csv", dir / "out.txt"});
    ASSERT_TRUE(files.outcome.ok());
    NoReportBoard board;
    const RunOutcome outcome = ConvertOpened(files, board);
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(want.lines, outcome.lines);
    EXPECT_TRUE(want.output == ReadFile(dir / "out.txt")) << "file read differs";
  }
  {
    const std::string pipe_name =
        "\\\\.\\pipe\\quarlen-test-" + std::to_string(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeA(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 0, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    std::thread feeder([&] {
      ConnectNamedPipe(server, nullptr);
      std::string_view rest = input;
      while (!rest.empty()) {
        DWORD put = 0;
        const auto length = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 9999));
        if (!::WriteFile(server, rest.data(), length, &put, nullptr) || put == 0) break;
        rest.remove_prefix(put);
      }
      FlushFileBuffers(server);
      CloseHandle(server);
    });
    OpenedFiles files = OpenConversionFiles({pipe_name, dir / "piped.txt"});
    ASSERT_TRUE(files.outcome.ok()) << static_cast<int>(files.outcome.fault);
    NoReportBoard board;
    const RunOutcome outcome = ConvertOpened(files, board);
    feeder.join();
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ(want.lines, outcome.lines);
    EXPECT_TRUE(want.output == ReadFile(dir / "piped.txt")) << "piped input differs";
  }
}

}  // namespace
}  // namespace quarlen

// quarlen's files on Windows (under Wine in the Windows leg).

#include "quarlen/windows_io.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "common/windows_file_system.h"
#include "tests/support/csv_reference.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/quarlen_conversion.h"
#include "tests/support/temp_dir.h"

namespace quarlen {
namespace {

using common::FileFault;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

class NoBoard : public ReportBoard {
 public:
  void Progress(std::uint64_t) override {}
  void Final(std::uint64_t) override {}
};

// A standard handle of the test's choosing while OpenConversionFiles takes
// its own duplicate of it.
OpenedFiles OpenWithStandardHandle(DWORD which, HANDLE handle, const FileNames& names) {
  const HANDLE found = GetStdHandle(which);
  SetStdHandle(which, handle);
  OpenedFiles files = OpenConversionFiles(names);
  SetStdHandle(which, found);
  CloseHandle(handle);
  return files;
}

// A disk that fills up after `room` bytes of the run: the write that meets
// it puts what fits and fails.
class FillsUp : public testing_support::ForwardingFile {
 public:
  FillsUp(std::unique_ptr<common::File> inner, std::size_t room)
      : ForwardingFile(std::move(inner)), room_(room) {}
  FileFault Write(std::span<const std::byte> bytes) override {
    const std::size_t fits = std::min(room_, bytes.size());
    room_ -= fits;
    if (const FileFault fault = inner().Write(bytes.first(fits)); fault != FileFault::kNone) {
      return fault;
    }
    return fits == bytes.size() ? FileFault::kNone : FileFault::kNoSpace;
  }

 private:
  std::size_t room_;
};

// A refused run must leave the disk as it was: a missing input keeps the old output, and an output
// that names the input is turned down before it can be truncated.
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
  // Windows ignores case in file names and drops a "." component, so both spellings name in.csv,
  // which comparing the strings would miss.
  for (const std::string& other : {dir / "IN.CSV", (dir.path() / "." / "In.Csv").string()}) {
    SCOPED_TRACE(other);
    const OpenedFiles same = OpenConversionFiles({dir / "in.csv", other});
    EXPECT_EQ(RunFailure::kSameFile, same.outcome.failure);
    EXPECT_EQ(nullptr, same.output);
    EXPECT_EQ("a,b\r\n", ReadFile(dir / "in.csv"));
  }
}

TEST(WindowsOpenFilesTest, AFileOfSeveralBlocksAndAPipeGiveTheSameLines) {
  // More than nine blocks, so the conversion has to carry on across block ends; one model result
  // judges both the file and the pipe.
  const std::string input = quarlen_testing::RecordsOfEveryLength(9 * kReadSize + 12345);
  const quarlen_testing::Converted want = quarlen_testing::ReferenceConvert(input);
  TempDir dir;
  WriteFile(dir / "in.csv", input);
  testing_support::ExpectConvertedLikeTheModel({dir / "in.csv", dir / "out.txt"}, dir / "out.txt",
                                               want, "a file");
  {
    const std::string pipe_name =
        "\\\\.\\pipe\\quarlen-test-" + std::to_string(GetCurrentProcessId());
    // Made before the conversion starts, so that the name exists when it is opened.
    const HANDLE server = CreateNamedPipeA(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 0, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    std::thread feeder([&] {
      ConnectNamedPipe(server, nullptr);
      std::string_view rest = input;
      while (!rest.empty()) {
        DWORD put = 0;
        const auto length = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 9999));
        // The :: picks the Win32 call, since plain WriteFile here is the test helper. It may take
        // fewer bytes than offered, so rest moves on by put.
        if (!::WriteFile(server, rest.data(), length, &put, nullptr) || put == 0) break;
        rest.remove_prefix(put);
      }
      // Waits until the reader has taken all the bytes, so that closing the pipe does not cut off
      // the end.
      FlushFileBuffers(server);
      CloseHandle(server);
    });
    testing_support::ExpectConvertedLikeTheModel({pipe_name, dir / "piped.txt"}, dir / "piped.txt",
                                                 want, "a named pipe");
    // The feeder uses input and server by reference, and destroying a thread that was not joined
    // ends the program.
    feeder.join();
  }
}

// A standard input that stands past its start (the answers read from it, a
// line another program took) is read from there, and that is no change.
TEST(WindowsOpenFilesTest, AStandardInputPastItsStartIsReadFromThere) {
  TempDir dir;
  WriteFile(dir / "in.csv", "names\r\na,b\r\nc,d\r\n");
  const HANDLE in = CreateFileW(common::WideName(dir / "in.csv").c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, in);
  LARGE_INTEGER past{};
  past.QuadPart = 7;
  ASSERT_TRUE(SetFilePointerEx(in, past, nullptr, FILE_BEGIN));
  OpenedFiles files = OpenWithStandardHandle(STD_INPUT_HANDLE, in, {"-", dir / "out.txt"});
  ASSERT_TRUE(files.outcome.ok());
  NoBoard board;
  EXPECT_TRUE(ConvertOpened(files, board).ok());
  EXPECT_EQ("a\tb\r\nc\td\r\n", ReadFile(dir / "out.txt"));
}

// A standard output that may only append (a shell's `>>` that opens it so)
// stands at 0 while every write goes to the end: a run that fails there
// keeps what the file held and cuts only its own lines back to whole ones.
TEST(WindowsOpenFilesTest, AFailedRunAppendingKeepsWhatTheOutputHeld) {
  TempDir dir;
  std::string old;
  for (int i = 0; old.size() < 2000; ++i) old += "old" + std::to_string(i) + "\r\n";
  WriteFile(dir / "old.txt", old);
  WriteFile(dir / "in.csv", "a,b\r\nc,d\r\ne,f\r\n");
  const HANDLE out =
      CreateFileW(common::WideName(dir / "old.txt").c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, out);
  OpenedFiles files = OpenWithStandardHandle(STD_OUTPUT_HANDLE, out, {dir / "in.csv", "-"});
  ASSERT_TRUE(files.outcome.ok());
  files.output = std::make_unique<FillsUp>(std::move(files.output), 12);
  NoBoard board;
  EXPECT_EQ(RunFailure::kWrite, ConvertOpened(files, board).failure);
  EXPECT_EQ(old + "a\tb\r\nc\td\r\n", ReadFile(dir / "old.txt"));
}

}  // namespace
}  // namespace quarlen

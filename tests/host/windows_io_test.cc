// quarlen's files on Windows (under Wine in the Windows leg): the rig of
// the host I/O contract (tests/quarlen/host_io_contract_test.cc).

#include "host/windows_io.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <thread>

#include "host/windows_file_system.h"
#include "tests/quarlen/host_io_contract.h"
#include "tests/support/temp_dir.h"

namespace quarlen {
namespace {

using quarlen_testing::HostIoContractTest;
using testing_support::TempDir;

// Another program's handle, shared as a program that reads or writes the
// file shares it (with readers and writers both).
struct HeldHandle : quarlen_testing::Holding {
  explicit HeldHandle(HANDLE h) : handle(h) {}
  ~HeldHandle() override { CloseHandle(handle); }
  HANDLE handle;
};

// A named pipe whose server end writes the bytes once a reader connects.
class Feeder : public quarlen_testing::FedPipe {
 public:
  explicit Feeder(std::string bytes)
      : bytes_(std::move(bytes)),
        name_("\\\\.\\pipe\\quarlen-test-" + std::to_string(GetCurrentProcessId())) {
    server_ = CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                               65536, 0, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, server_);
    writer_ = std::thread([this] {
      ConnectNamedPipe(server_, nullptr);
      std::string_view rest = bytes_;
      while (!rest.empty()) {
        DWORD put = 0;
        const auto length = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 9999));
        if (!::WriteFile(server_, rest.data(), length, &put, nullptr) || put == 0) break;
        rest.remove_prefix(put);
      }
      FlushFileBuffers(server_);
      CloseHandle(server_);
    });
  }
  ~Feeder() override { writer_.join(); }
  std::string name() const override { return name_; }

 private:
  std::string bytes_;
  std::string name_;
  HANDLE server_ = INVALID_HANDLE_VALUE;
  std::thread writer_;
};

// A standard handle of the test's choosing while OpenConversionFiles takes
// its own duplicate of it.
OpenedFiles OpenWithStandardHandle(DWORD which, HANDLE handle, const FileNames& names) {
  EXPECT_NE(INVALID_HANDLE_VALUE, handle);
  const HANDLE found = GetStdHandle(which);
  SetStdHandle(which, handle);
  OpenedFiles files = OpenConversionFiles(names);
  SetStdHandle(which, found);
  CloseHandle(handle);
  return files;
}

class WindowsRig : public quarlen_testing::HostIoRig {
 public:
  // Names are not case-sensitive, and a path may run through "." .
  std::vector<FileNames> NamesOfOneFile(const TempDir& dir) override {
    return {{dir / "in.csv", dir / "IN.CSV"},
            {dir / "in.csv", (dir.path() / "." / "In.Csv").string()}};
  }

  std::unique_ptr<quarlen_testing::Holding> Hold(const std::string& path, bool writing) override {
    const HANDLE handle = CreateFileW(
        common::WideName(path).c_str(), writing ? GENERIC_WRITE : GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, handle) << path;
    return std::make_unique<HeldHandle>(handle);
  }

  std::unique_ptr<quarlen_testing::FedPipe> PipeFeeding(std::string bytes) override {
    return std::make_unique<Feeder>(std::move(bytes));
  }

  common::FileFault MissingFolderFault() const override { return common::FileFault::kPathNotFound; }

  OpenedFiles OpenWithStandardInput(const std::string& path, std::uint64_t offset,
                                    const FileNames& names) override {
    const HANDLE in = CreateFileW(common::WideName(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER past{};
    past.QuadPart = static_cast<LONGLONG>(offset);
    EXPECT_TRUE(SetFilePointerEx(in, past, nullptr, FILE_BEGIN));
    return OpenWithStandardHandle(STD_INPUT_HANDLE, in, names);
  }

  // A shell's `>>` that opens the file so: the right to append, not to
  // write in place.
  OpenedFiles OpenWithStandardOutputAppending(const std::string& path,
                                              const FileNames& names) override {
    const HANDLE out =
        CreateFileW(common::WideName(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return OpenWithStandardHandle(STD_OUTPUT_HANDLE, out, names);
  }
};

INSTANTIATE_TEST_SUITE_P(Host, HostIoContractTest,
                         testing::Values(quarlen_testing::HostIoRigMaker{
                             "Windows",
                             [] {
                               return std::unique_ptr<quarlen_testing::HostIoRig>(
                                   std::make_unique<WindowsRig>());
                             }}),
                         quarlen_testing::HostIoRigName);

}  // namespace
}  // namespace quarlen

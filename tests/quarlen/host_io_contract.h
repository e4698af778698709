#pragma once
// The contract of quarlen's host I/O (quarlen/host_io.h): one suite,
// tests/quarlen/host_io_contract_test.cc, run against each host's
// implementation. What only a host can set up (another program holding a
// file, a pipe, a standard stream of the test's choosing) comes from a rig
// that the host's test file (tests/host/posix_io_test.cc,
// tests/host/windows_io_test.cc; a new host adds tests/host/NAME_io_test.cc)
// defines and instantiates the suite with:
//
//   INSTANTIATE_TEST_SUITE_P(Host, HostIoContractTest,
//                            testing::Values(HostIoRigMaker{"Posix", MakePosixRig}),
//                            HostIoRigName);

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "quarlen/host_io.h"
#include "tests/support/temp_dir.h"

namespace quarlen_testing {

// Another program's hold of a file, given up when destroyed.
class Holding {
 public:
  virtual ~Holding() = default;
};

// A pipe whose writer puts the bytes it was given and then closes; the
// destructor waits for the writer.
class FedPipe {
 public:
  virtual ~FedPipe() = default;
  // The name that opens the pipe's reading end.
  virtual std::string name() const = 0;
};

class HostIoRig {
 public:
  virtual ~HostIoRig() = default;

  // Pairs of names that denote one file, each of which a run refuses: the
  // file `dir/in.csv` (present, holding "a,b\r\n") under the other
  // spellings and links of the host, and pipes named twice. What they need
  // is made here and lasts as long as the rig.
  virtual std::vector<quarlen::FileNames> NamesOfOneFile(const testing_support::TempDir& dir) = 0;

  // Another program holding the file `path` open for reading (`writing`
  // false) or for writing, as the host's locks or sharing show it.
  virtual std::unique_ptr<Holding> Hold(const std::string& path, bool writing) = 0;

  virtual std::unique_ptr<FedPipe> PipeFeeding(std::string bytes) = 0;

  // The fault of an open whose path runs through a folder that is missing
  // (POSIX cannot tell it from a missing file).
  virtual common::FileFault MissingFolderFault() const = 0;

  // OpenConversionFiles(names) while standard input is the file `path`,
  // opened for reading and standing at `offset`.
  virtual quarlen::OpenedFiles OpenWithStandardInput(const std::string& path, std::uint64_t offset,
                                                     const quarlen::FileNames& names) = 0;

  // OpenConversionFiles(names) while standard output is the existing file
  // `path`, opened for appending only (a shell's `>>`).
  virtual quarlen::OpenedFiles OpenWithStandardOutputAppending(const std::string& path,
                                                               const quarlen::FileNames& names) = 0;
};

struct HostIoRigMaker {
  const char* name;
  std::unique_ptr<HostIoRig> (*make)();
};

inline void PrintTo(const HostIoRigMaker& maker, std::ostream* out) { *out << maker.name; }

inline std::string HostIoRigName(const testing::TestParamInfo<HostIoRigMaker>& info) {
  return info.param.name;
}

class HostIoContractTest : public testing::TestWithParam<HostIoRigMaker> {
 protected:
  void SetUp() override { rig_ = GetParam().make(); }
  HostIoRig& rig() { return *rig_; }

 private:
  std::unique_ptr<HostIoRig> rig_;
};

}  // namespace quarlen_testing

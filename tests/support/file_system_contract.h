#pragma once
// The contract of common::FileSystem (common/file_system.h): one suite,
// tests/common/file_system_contract_test.cc, run against every
// implementation: the in-memory one (tests/support/fake_file_system.h),
// instantiated there, and each host's, instantiated by the host's test file
// (tests/host/posix_file_system_test.cc, windows_file_system_test.cc; a
// new host adds its tests/host/NAME_file_system_test.cc) with a rig that says how to
// make what only the host can make: a second name of a file, a read-only
// file, a device, a folder, and another run holding files.
//
//   INSTANTIATE_TEST_SUITE_P(Host, FileSystemContractTest,
//                            testing::Values(MakerOf<PosixRig>("Posix")),
//                            FileSystemRigName);

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

// A folder of the file system under test, and what the contract's checks
// make in it. Names given to the rig are the bare names in the folder.
class FileSystemRig {
 public:
  virtual ~FileSystemRig() = default;

  // The file system under test: one run's.
  virtual common::FileSystem& fs() = 0;
  // A second run at the same time, with a file system of its own (another
  // program); nullptr where the implementation knows of one run only.
  virtual std::unique_ptr<common::FileSystem> OtherRun() = 0;
  // Whether the implementation has folders: the name of a file in a folder
  // that is missing, and a folder named where a file belongs.
  virtual bool HasFolders() const = 0;
  // Whether another program may write a file while this run has it open
  // for reading (Windows' sharing refuses it).
  virtual bool OthersWriteWhileRead() const = 0;

  // The name under which the file system under test reaches `name`.
  virtual std::string Path(std::string_view name) const = 0;
  // Makes the file `name` holding `bytes`, or gives it those bytes.
  virtual void Put(std::string_view name, std::string_view bytes) = 0;
  // The bytes of the file `name`; nullopt when there is none.
  virtual std::optional<std::string> Get(std::string_view name) const = 0;
  // The names the folder holds, spelled as stored, in byte order.
  virtual std::vector<std::string> Names() const = 0;
  // Makes `name` a second name of the existing file `existing` (a link).
  virtual void Link(std::string_view existing, std::string_view name) = 0;
  // Marks the existing file `name` read-only, or takes the mark away.
  virtual void SetReadOnly(std::string_view name, bool read_only) = 0;
  // Makes the folder `name` (only where HasFolders()).
  virtual void MakeFolder(std::string_view name) = 0;
  // A name, as the file system under test takes it, of a device that
  // takes every write and is no ordinary file.
  virtual std::string Device() = 0;
};

struct FileSystemRigMaker {
  const char* name;
  std::unique_ptr<FileSystemRig> (*make)();
};

// The part of a host's rig that every host shares: a folder of its own on
// the disk (a TempDir) and the host's file system `HostFileSystem`, a second
// instance of which is another run. A host's rig adds how it makes links,
// read-only files, folders and a device.
template <typename HostFileSystem>
class FolderRig : public FileSystemRig {
 public:
  common::FileSystem& fs() override { return fs_; }
  std::unique_ptr<common::FileSystem> OtherRun() override {
    return std::make_unique<HostFileSystem>();
  }
  bool HasFolders() const override { return true; }
  std::string Path(std::string_view name) const override { return dir_ / "" + std::string(name); }
  void Put(std::string_view name, std::string_view bytes) override { dir_.Write(name, bytes); }
  std::optional<std::string> Get(std::string_view name) const override { return dir_.Read(name); }
  std::vector<std::string> Names() const override { return dir_.Names(); }

 private:
  TempDir dir_;
  HostFileSystem fs_;
};

// The maker of a rig of the type `Rig`, for INSTANTIATE_TEST_SUITE_P.
template <typename Rig>
FileSystemRigMaker MakerOf(const char* name) {
  return {name, [] { return std::unique_ptr<FileSystemRig>(std::make_unique<Rig>()); }};
}

inline void PrintTo(const FileSystemRigMaker& maker, std::ostream* out) { *out << maker.name; }

inline std::string FileSystemRigName(const testing::TestParamInfo<FileSystemRigMaker>& info) {
  return info.param.name;
}

class FileSystemContractTest : public testing::TestWithParam<FileSystemRigMaker> {
 protected:
  void SetUp() override { rig_ = GetParam().make(); }
  FileSystemRig& rig() { return *rig_; }
  common::FileSystem& fs() { return rig_->fs(); }
  std::string Path(std::string_view name) const { return rig_->Path(name); }

 private:
  std::unique_ptr<FileSystemRig> rig_;
};

}  // namespace testing_support

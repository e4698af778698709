#pragma once
// A file system and a file that hand every call on to another one, so that
// a test double derives from them and overrides only the calls it changes
// (a write that fails, a read that hands out a few bytes at a time).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/file_system.h"

namespace testing_support {

class ForwardingFile : public common::File {
 public:
  explicit ForwardingFile(std::unique_ptr<common::File> inner) : inner_(std::move(inner)) {}

  common::FileResult<std::size_t> Read(std::span<std::byte> buffer) override {
    return inner_->Read(buffer);
  }
  common::FileFault Write(std::span<const std::byte> bytes) override {
    return inner_->Write(bytes);
  }
  common::FileResult<std::uint64_t> Size() override { return inner_->Size(); }
  common::FileFault Seek(std::uint64_t offset) override { return inner_->Seek(offset); }
  common::FileFault Truncate(std::uint64_t length) override { return inner_->Truncate(length); }
  common::FileFault Commit() override { return inner_->Commit(); }
  common::FileResult<std::uint64_t> ReplacedSize() override { return inner_->ReplacedSize(); }
  std::optional<common::FileIdentity> Identity() override { return inner_->Identity(); }
  common::FileFault Close() override { return inner_->Close(); }

 protected:
  common::File& inner() { return *inner_; }

 private:
  std::unique_ptr<common::File> inner_;
};

// The files it opens are the inner file system's, each passed through
// Wrap, which a derived class overrides to put its own file around them.
class ForwardingFileSystem : public common::FileSystem {
 public:
  explicit ForwardingFileSystem(common::FileSystem& inner) : inner_(inner) {}

  common::FileResult<std::unique_ptr<common::File>> Open(std::string_view name,
                                                         common::OpenMode mode) override {
    return Wrapped(name, inner_.Open(name, mode));
  }
  common::FileResult<std::unique_ptr<common::File>> OpenReplacement(
      std::string_view name) override {
    return Wrapped(name, inner_.OpenReplacement(name));
  }
  common::FileKind KindOf(std::string_view name) override { return inner_.KindOf(name); }
  std::optional<common::FileIdentity> IdentityOf(std::string_view name) override {
    return inner_.IdentityOf(name);
  }
  common::FileFault Remove(std::string_view name) override { return inner_.Remove(name); }
  std::string Resolve(std::string_view name) override { return inner_.Resolve(name); }

 protected:
  // The file to hand out for `opened`, a file of the inner file system
  // opened under `name`; by default `opened` itself.
  virtual std::unique_ptr<common::File> Wrap(std::string_view name,
                                             std::unique_ptr<common::File> opened) {
    static_cast<void>(name);
    return opened;
  }
  common::FileSystem& inner() { return inner_; }

 private:
  common::FileResult<std::unique_ptr<common::File>> Wrapped(
      std::string_view name, common::FileResult<std::unique_ptr<common::File>> opened) {
    if (!opened.ok()) return opened;
    return {Wrap(name, std::move(opened.value)), common::FileFault::kNone};
  }

  common::FileSystem& inner_;
};

}  // namespace testing_support

/*
 * Keeps files as shared byte strings in one State, which the file system and each open handle hold
 * by shared_ptr. Opening resolves a name to its stored spelling, checks scripted faults and marks,
 * logs the call and hands out a FakeFile on the same bytes. The handle then reads, writes and
 * closes against that State, so limits, the log and the set of open names cover all handles
 * together. A replacement works on a separate string until Commit puts it under the name.
 * MemoryFile stands apart and uses none of this state.
 */
#include "tests/support/fake_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "common/host_name.h"

namespace testing_support {

using common::FileFault;
using common::FileResult;
using common::FoldNameCase;
using common::OpenMode;

namespace {

const char* ModeWord(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead: return "open-read";
    case OpenMode::kCreate: return "create";
    case OpenMode::kReadWrite: return "open-readwrite";
  }
  // Reached only by a value outside the enumerators above.
  return "open";
}

std::string WithFault(std::string call, FileFault fault) {
  if (fault != FileFault::kNone) {
    // The log holds the enumerator's number, so renumbering FileFault changes the text that tests
    // compare.
    call += " -> " + std::to_string(static_cast<int>(fault));
  }
  return call;
}

// A file is its bytes: every name of it shares them.
common::FileIdentity IdentityOfData(const std::string* data) {
  // The address tells files apart only while their strings live; once the last owner lets go, a
  // new string may get the same one.
  return {1, reinterpret_cast<std::uintptr_t>(data)};
}

// A budget that Write counts down, unlike ReadLimit, whose offset stays fixed.
struct WriteLimit {
  std::uint64_t remaining = 0;
  FileFault fault = FileFault::kNoSpace;
};

struct ReadLimit {
  std::uint64_t offset = 0;
  FileFault fault = FileFault::kIoError;
};

}  // namespace

// Files and open names are keyed by the stored spelling; faults, limits and marks by the folded
// name. A rule put in without folding could be missed, since lookups fold first.
struct FakeFileSystem::State {
  // Name as stored -> contents. Shared with open handles, so that a handle
  // keeps its bytes after a remove, as on POSIX.
  std::map<std::string, std::shared_ptr<std::string>> files;
  std::map<std::pair<std::string, OpenMode>, FileFault> open_faults;
  std::map<std::string, FileFault> remove_faults;
  std::map<std::string, FileFault> close_faults;
  std::map<std::string, ReadLimit> read_limits;
  std::map<std::string, WriteLimit> file_write_limits;
  std::optional<WriteLimit> write_limit;
  // A multiset, because several handles may be open on one name.
  std::multiset<std::string> open_names;
  // The contents of the files open for reading, one entry per open file.
  std::multiset<const std::string*> reads;
  std::set<std::string> devices;    // folded names
  std::set<std::string> read_only;  // folded names
  std::vector<std::string> calls;
  std::uint64_t bytes_written = 0;

  // The stored name that `name` denotes, if any.
  std::optional<std::string> Find(std::string_view name) const {
    // The exact spelling has to win, since Link can store two names that differ only in case.
    // Otherwise the first match in byte order is taken: with "ABC.ASC" and "abc.asc" stored,
    // "Abc.asc" finds "ABC.ASC".
    if (files.count(std::string(name)) != 0) return std::string(name);
    const std::string key = FoldNameCase(name);
    for (const auto& [stored, data] : files) {
      if (FoldNameCase(stored) == key) return stored;
    }
    return std::nullopt;
  }

  template <typename T>
  static const T* Rule(const std::map<std::string, T>& rules, std::string_view name) {
    // The pointer leads into the map, so a later Fail call for the same name changes what it
    // shows.
    auto it = rules.find(FoldNameCase(name));
    return it == rules.end() ? nullptr : &it->second;
  }
};

namespace {

// One open handle with its own position. It shares the bytes with the other handles and names of
// the file, so a write through one is seen by the others.
class FakeFile : public common::File {
 public:
  FakeFile(std::shared_ptr<FakeFileSystem::State> state, std::string name,
           std::shared_ptr<std::string> data, OpenMode mode, bool replacement = false)
      : state_(std::move(state)),
        name_(std::move(name)),
        data_(std::move(data)),
        mode_(mode),
        replacement_(replacement) {
    state_->open_names.insert(name_);
    // Registered by the address of the bytes, not by name, so that Open finds the reader under any
    // linked name too.
    if (mode_ == OpenMode::kRead) state_->reads.insert(data_.get());
  }
  ~FakeFile() override {
    // A handle dropped without Close still leaves the open set and logs its close, but a scripted
    // close fault has no one to go to.
    if (!closed_) Close();
  }

  FileResult<std::size_t> Read(std::span<std::byte> buffer) override {
    if (closed_) {
      ADD_FAILURE() << "read from " << name_ << " after close";
      return {0, FileFault::kAccessDenied};
    }
    if (mode_ == OpenMode::kCreate) {
      ADD_FAILURE() << "read from " << name_ << ", opened only for writing";
      return {0, FileFault::kAccessDenied};
    }
    std::uint64_t end = data_->size();
    const ReadLimit* limit = FakeFileSystem::State::Rule(state_->read_limits, name_);
    // With a limit at 10, a file of 25 bytes and a buffer of 8, reads give 8 bytes, then 2, then
    // the fault. A limit equal to the file size puts the fault where the end of file would be; an
    // empty buffer doesn't trigger it.
    if (limit != nullptr && !buffer.empty() && position_ >= limit->offset) {
      return {0, limit->fault};
    }
    if (limit != nullptr && limit->offset < end) end = limit->offset;
    // The position may lie past the end after a Seek, or after another handle shortened the file.
    // Without this test the unsigned subtraction below would wrap around.
    if (position_ >= end) return {0, FileFault::kNone};
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - position_));
    std::memcpy(buffer.data(), data_->data() + position_, count);
    position_ += count;
    return {count, FileFault::kNone};
  }

  FileFault Write(std::span<const std::byte> bytes) override {
    if (closed_) {
      ADD_FAILURE() << "write to " << name_ << " after close";
      return FileFault::kAccessDenied;
    }
    if (mode_ == OpenMode::kRead) {
      ADD_FAILURE() << "write to " << name_ << ", opened only for reading";
      return FileFault::kAccessDenied;
    }
    std::uint64_t allowed = bytes.size();
    FileFault fault = FileFault::kNone;
    // Slot 0 is the limit over all files, slot 1 the one for this file; either may be absent.
    WriteLimit* limits[2] = {state_->write_limit ? &*state_->write_limit : nullptr, nullptr};
    auto it = state_->file_write_limits.find(FoldNameCase(name_));
    if (it != state_->file_write_limits.end()) limits[1] = &it->second;
    for (WriteLimit* limit : limits) {
      // The tighter limit sets both the count and the fault; on a tie the overall limit's fault
      // stands. With 10 bytes left overall, 4 for this file and 6 to write, 4 are written and the
      // file's fault is returned.
      if (limit != nullptr && limit->remaining < allowed) {
        allowed = limit->remaining;
        fault = limit->fault;
      }
    }
    for (WriteLimit* limit : limits) {
      // Charged in a second pass, once the final count is known: in that example 6 and 0 remain. A
      // write that just fits succeeds, and the next one that isn't empty fails with nothing
      // written.
      if (limit != nullptr) limit->remaining -= allowed;
    }
    const std::size_t count = static_cast<std::size_t>(allowed);
    // An append goes to the end as it is at each write, wherever the file
    // was positioned.
    if (mode_ == OpenMode::kReadWrite) position_ = data_->size();
    // Grows the string only when the write passes its end; a gap left by a Seek beyond the end
    // fills with zero bytes.
    if (data_->size() < position_ + count) data_->resize(position_ + count);
    std::memcpy(data_->data() + position_, bytes.data(), count);
    position_ += count;
    state_->bytes_written += count;
    return fault;
  }

  FileResult<std::uint64_t> Size() override {
    if (closed_) {
      ADD_FAILURE() << "size of " << name_ << " after close";
      return {0, FileFault::kAccessDenied};
    }
    return {data_->size(), FileFault::kNone};
  }

  FileFault Seek(std::uint64_t offset) override {
    if (closed_) {
      ADD_FAILURE() << "seek in " << name_ << " after close";
      return FileFault::kAccessDenied;
    }
    // Any offset is accepted, as Read and Write deal with one past the end. For kReadWrite it
    // matters only to reads, since each write moves to the end first.
    position_ = offset;
    return FileFault::kNone;
  }

  FileFault Truncate(std::uint64_t length) override {
    if (closed_) {
      ADD_FAILURE() << "truncate of " << name_ << " after close";
      return FileFault::kAccessDenied;
    }
    if (mode_ == OpenMode::kRead) {
      ADD_FAILURE() << "truncate of " << name_ << ", opened only for reading";
      return FileFault::kAccessDenied;
    }
    // A greater length pads with zero bytes. The position stays where it was, and neither the
    // write limits nor bytes_written take part.
    data_->resize(static_cast<std::size_t>(length));
    return FileFault::kNone;
  }

  // A replacement's bytes become the file's under its name; handles open
  // on the old bytes keep them, as on POSIX.
  FileFault Commit() override {
    if (closed_) {
      ADD_FAILURE() << "commit of " << name_ << " after close";
      return FileFault::kAccessDenied;
    }
    // Commit does nothing on an ordinary file, and nothing the second time on a replacement.
    if (!replacement_ || committed_) return FileFault::kNone;
    const FileFault* rule = FakeFileSystem::State::Rule(state_->remove_faults, name_);
    const FileFault fault = rule != nullptr ? *rule : FileFault::kNone;
    state_->calls.push_back(WithFault("commit " + name_, fault));
    // Leaves committed_ false and the old file in place, so a later Commit tries again.
    if (fault != FileFault::kNone) return fault;
    // Rebinds this one name. Other names linked to the old file go on sharing the old bytes.
    state_->files[name_] = data_;
    committed_ = true;
    return FileFault::kNone;
  }

  // The bytes stored under the name now: the file the Commit takes away.
  FileResult<std::uint64_t> ReplacedSize() override {
    if (!replacement_) return {};
    // Looked up at each call, so a file removed since the replacement was opened counts as 0;
    // after a Commit this finds the new bytes themselves.
    const auto old = state_->files.find(name_);
    return {old == state_->files.end() ? 0 : old->second->size(), FileFault::kNone};
  }
  std::optional<common::FileIdentity> Identity() override {
    if (closed_) {
      ADD_FAILURE() << "identity of " << name_ << " after close";
      return std::nullopt;
    }
    return IdentityOfData(data_.get());
  }

  FileFault Close() override {
    // A repeated Close is harmless: it logs nothing and reports no fault, even if the first one
    // did.
    if (closed_) return FileFault::kNone;
    closed_ = true;
    // Erasing through an iterator removes one entry. Erasing by value would drop every handle open
    // on this name, and for reads would lift the lock while another reader is still open.
    state_->open_names.erase(state_->open_names.find(name_));
    if (mode_ == OpenMode::kRead) state_->reads.erase(state_->reads.find(data_.get()));
    const FileFault* fault = FakeFileSystem::State::Rule(state_->close_faults, name_);
    const FileFault result = fault != nullptr ? *fault : FileFault::kNone;
    state_->calls.push_back(WithFault("close " + name_, result));
    return result;
  }

 private:
  std::shared_ptr<FakeFileSystem::State> state_;
  std::string name_;
  std::shared_ptr<std::string> data_;
  OpenMode mode_;
  bool replacement_;
  bool committed_ = false;
  std::uint64_t position_ = 0;
  bool closed_ = false;
};

}  // namespace

FakeFileSystem::FakeFileSystem() : state_(std::make_shared<State>()) {}
FakeFileSystem::~FakeFileSystem() = default;

// Checks run in a fixed order and the first that applies decides, so a scripted fault hides the
// others. Each call adds one log entry, either through refuse or at the end, with the stored
// spelling if the file exists.
FileResult<std::unique_ptr<common::File>> FakeFileSystem::Open(std::string_view name,
                                                               OpenMode mode) {
  const std::optional<std::string> found = state_->Find(name);
  const std::string stored = found ? *found : std::string(name);
  const std::string call = std::string(ModeWord(mode)) + " " + stored;
  auto refuse = [&](FileFault fault) {
    state_->calls.push_back(WithFault(call, fault));
    return FileResult<std::unique_ptr<common::File>>{nullptr, fault};
  };
  // The mode is part of the key: a fault set for kRead leaves kCreate and kReadWrite alone.
  auto rule = state_->open_faults.find({FoldNameCase(name), mode});
  if (rule != state_->open_faults.end()) return refuse(rule->second);
  if (name.empty()) return refuse(FileFault::kNotFound);
  if (common::HoldsControlByte(name)) return refuse(FileFault::kBadName);
  if (mode == OpenMode::kRead && state_->devices.count(FoldNameCase(name)) != 0) {
    return refuse(FileFault::kNotAFile);
  }
  // Because of `found`, a read-only mark on a name without a file doesn't keep the file from being
  // made.
  if (mode != OpenMode::kRead && found && state_->read_only.count(FoldNameCase(name)) != 0) {
    return refuse(FileFault::kAccessDenied);
  }
  std::shared_ptr<std::string> data;
  if (found) {
    data = state_->files[stored];
  } else if (mode == OpenMode::kRead) {
    return refuse(FileFault::kNotFound);
  } else {
    data = std::make_shared<std::string>();
    // The file exists from here on, empty, even if nothing is ever written to it.
    state_->files[stored] = data;
  }
  if (mode != OpenMode::kRead && state_->reads.count(data.get()) != 0) {
    return refuse(FileFault::kLocked);
  }
  // Clears only after the lock check, so a refused create keeps the contents. Clearing in place,
  // instead of making a new string, empties the file under all its linked names.
  if (mode == OpenMode::kCreate) data->clear();
  state_->calls.push_back(call);
  return {std::make_unique<FakeFile>(state_, stored, data, mode), FileFault::kNone};
}

// Works out the fault first and logs once. Unlike in Open, a bad name or a mark overrides a
// scripted fault. The new handle gets a fresh string that isn't in the file map, so dropping it
// without a Commit leaves the old file as it was.
FileResult<std::unique_ptr<common::File>> FakeFileSystem::OpenReplacement(std::string_view name) {
  const std::string stored = state_->Find(name).value_or(std::string(name));
  FileFault fault = FileFault::kNone;
  auto rule = state_->open_faults.find({FoldNameCase(name), OpenMode::kCreate});
  if (rule != state_->open_faults.end()) fault = rule->second;
  if (common::HoldsControlByte(name)) {
    fault = FileFault::kBadName;
  } else if (state_->read_only.count(FoldNameCase(name)) != 0 ||
             state_->devices.count(FoldNameCase(name)) != 0) {
    fault = FileFault::kAccessDenied;  // only an ordinary file is replaced
  }
  state_->calls.push_back(WithFault("replace " + stored, fault));
  if (fault != FileFault::kNone) return {nullptr, fault};
  return {std::make_unique<FakeFile>(state_, stored, std::make_shared<std::string>(),
                                     OpenMode::kCreate, /*replacement=*/true),
          FileFault::kNone};
}

common::FileKind FakeFileSystem::KindOf(std::string_view name) {
  // The device mark comes before the lookup, so a marked name is kOther even when a file is stored
  // under it.
  if (state_->devices.count(FoldNameCase(name)) != 0) return common::FileKind::kOther;
  return state_->Find(name) ? common::FileKind::kOrdinary : common::FileKind::kAbsent;
}

std::optional<common::FileIdentity> FakeFileSystem::IdentityOf(std::string_view name) {
  const std::optional<std::string> found = state_->Find(name);
  if (!found) return std::nullopt;
  // Built as in File::Identity, so a name can be compared with an open handle. After a Remove or a
  // committed replacement, a handle on the old bytes no longer matches the name.
  return IdentityOfData(state_->files.at(*found).get());
}

FileFault FakeFileSystem::Remove(std::string_view name) {
  const std::optional<std::string> found = state_->Find(name);
  const std::string stored = found ? *found : std::string(name);
  FileFault fault = FileFault::kNone;
  // A scripted fault is tested first, so it is reported even for a file that doesn't exist, and
  // the file stays.
  if (const FileFault* rule = State::Rule(state_->remove_faults, name)) {
    fault = *rule;
  } else if (common::HoldsControlByte(name)) {
    fault = FileFault::kBadName;
  } else if (!found) {
    fault = FileFault::kNotFound;
  } else if (state_->read_only.count(FoldNameCase(name)) != 0) {
    fault = FileFault::kAccessDenied;
  } else {
    // Drops only this name; links and open handles keep the bytes alive.
    state_->files.erase(stored);
  }
  state_->calls.push_back(WithFault("remove " + stored, fault));
  return fault;
}

std::string FakeFileSystem::Resolve(std::string_view name) {
  return state_->Find(name).value_or(std::string(name));
}

// Bypasses marks, locks and limits and logs nothing, so a test can set up or change files at any
// time.
void FakeFileSystem::SetFile(std::string_view name, std::string_view bytes) {
  const std::string stored = state_->Find(name).value_or(std::string(name));
  // For a new name this inserts a null pointer, which must be filled at once: the other methods
  // dereference the entries unchecked.
  auto& data = state_->files[stored];
  if (data == nullptr) {
    data = std::make_shared<std::string>(bytes);
  } else {
    data->assign(bytes);  // open handles see the new bytes
  }
}

std::optional<std::string> FakeFileSystem::Contents(std::string_view name) const {
  const std::optional<std::string> found = state_->Find(name);
  if (!found) return std::nullopt;
  return *state_->files.at(*found);
}

bool FakeFileSystem::Exists(std::string_view name) const { return state_->Find(name).has_value(); }

std::vector<std::string> FakeFileSystem::Names() const {
  std::vector<std::string> names;
  for (const auto& [stored, data] : state_->files) names.push_back(stored);
  return names;
}

void FakeFileSystem::Link(std::string_view existing, std::string_view name) {
  const std::optional<std::string> found = state_->Find(existing);
  if (!found) {
    ADD_FAILURE() << "no file " << existing << " to link";
    return;
  }
  // Copies the pointer, not the bytes, so both names have one identity. The new name is stored
  // just as spelled, without Find, and takes over an entry of exactly that spelling.
  state_->files[std::string(name)] = state_->files.at(*found);
}

void FakeFileSystem::SetDevice(std::string_view name) {
  state_->devices.insert(FoldNameCase(name));
}

void FakeFileSystem::SetReadOnly(std::string_view name, bool read_only) {
  if (read_only) {
    state_->read_only.insert(FoldNameCase(name));
  } else {
    state_->read_only.erase(FoldNameCase(name));
  }
}

// A rule stays in force until another call for the same name and mode overwrites it.
void FakeFileSystem::FailOpen(std::string_view name, OpenMode mode, FileFault fault) {
  state_->open_faults[{FoldNameCase(name), mode}] = fault;
}

void FakeFileSystem::FailRemove(std::string_view name, FileFault fault) {
  state_->remove_faults[FoldNameCase(name)] = fault;
}

void FakeFileSystem::FailWritesAfter(std::uint64_t bytes, FileFault fault) {
  // Starts a fresh budget: bytes written before this call don't count against it.
  state_->write_limit = WriteLimit{bytes, fault};
}

void FakeFileSystem::FailWritesAfter(std::string_view name, std::uint64_t bytes, FileFault fault) {
  // Kept beside the overall limit, not instead of it; a write to this file is charged to both.
  state_->file_write_limits[FoldNameCase(name)] = WriteLimit{bytes, fault};
}

void FakeFileSystem::FailReadsAfter(std::string_view name, std::uint64_t bytes, FileFault fault) {
  // An offset in the file, not a count from now on: after the fault, a Seek back before it makes
  // reads work again.
  state_->read_limits[FoldNameCase(name)] = ReadLimit{bytes, fault};
}

void FakeFileSystem::FailClose(std::string_view name, FileFault fault) {
  state_->close_faults[FoldNameCase(name)] = fault;
}

int FakeFileSystem::open_files() const { return static_cast<int>(state_->open_names.size()); }

std::vector<std::string> FakeFileSystem::OpenNames() const {
  return {state_->open_names.begin(), state_->open_names.end()};
}

// The reference shows the live log, which grows with later calls; copy it to keep a state for
// comparison.
const std::vector<std::string>& FakeFileSystem::calls() const { return state_->calls; }

std::uint64_t FakeFileSystem::bytes_written() const { return state_->bytes_written; }

// With 10 bytes of contents, a step of 4 and a large buffer, reads give 4, 4, 2 and then 0. A step
// of 0 would look like the end of the file at once.
FileResult<std::size_t> MemoryFile::Read(std::span<std::byte> buffer) {
  if (closed_) {
    ADD_FAILURE() << "read from a memory file after close";
    return {0, FileFault::kAccessDenied};
  }
  if (position_ >= data_.size()) return {0, FileFault::kNone};
  const std::size_t count = static_cast<std::size_t>(
      std::min<std::uint64_t>(std::min(buffer.size(), read_step_), data_.size() - position_));
  std::memcpy(buffer.data(), data_.data() + position_, count);
  position_ += count;
  return {count, FileFault::kNone};
}

FileFault MemoryFile::Write(std::span<const std::byte> bytes) {
  if (closed_) {
    ADD_FAILURE() << "write to a memory file after close";
    return FileFault::kAccessDenied;
  }
  // Reads and writes share one position, so reading back what was written needs a Seek first.
  // Writing inside the contents overwrites them and keeps what follows.
  if (data_.size() < position_ + bytes.size()) {
    data_.resize(position_ + bytes.size());
  }
  std::memcpy(data_.data() + position_, bytes.data(), bytes.size());
  position_ += bytes.size();
  return FileFault::kNone;
}

FileResult<std::uint64_t> MemoryFile::Size() {
  // Unlike Read and Write, this fails the test but still answers; Seek and Truncate do the same.
  if (closed_) ADD_FAILURE() << "size of a memory file after close";
  return {data_.size(), FileFault::kNone};
}

FileFault MemoryFile::Seek(std::uint64_t offset) {
  if (closed_) ADD_FAILURE() << "seek in a memory file after close";
  position_ = offset;
  return FileFault::kNone;
}

FileFault MemoryFile::Truncate(std::uint64_t length) {
  if (closed_) ADD_FAILURE() << "truncate of a memory file after close";
  data_.resize(static_cast<std::size_t>(length));
  return FileFault::kNone;
}

FileFault MemoryFile::Close() {
  // The bytes stay, so a test can still look at contents() after the code under test has closed
  // the file.
  closed_ = true;
  return FileFault::kNone;
}

}  // namespace testing_support

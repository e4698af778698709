/*
 * Turns a host's primitives into files that obey common rules. A call on RuledFileSystem screens
 * the name first and hands it to the host's virtual counterpart only if it passes. Files entered
 * with OpenReads::Note stay in a shared list until their entries are released, and the two refusal
 * functions look there before a write or a replacement may go on. ReplacementFile forwards its
 * work to the new copy, and two flags, open and committed, decide what Commit and Close still have
 * to do.
 */
#include "common/file_rules.h"

#include "common/host_name.h"

namespace common {

// The iterator stays good because moving the pointer leaves the set itself in place. A null reads_
// marks an entry that holds nothing, so the source's destructor erases nothing.
OpenReads::Entry::Entry(Entry&& other) noexcept
    : reads_(std::move(other.reads_)), place_(other.place_) {
  other.reads_.reset();
}

OpenReads::Entry& OpenReads::Entry::operator=(Entry&& other) noexcept {
  if (this != &other) {
    // The entry held so far goes first; overwritten without this, it would stay in the list and
    // its file would count as being read from then on.
    Release();
    reads_ = std::move(other.reads_);
    place_ = other.place_;
    other.reads_.reset();
  }
  return *this;
}

void OpenReads::Entry::Release() {
  if (reads_ == nullptr) return;
  // Erases by iterator, so one entry goes and not all equal ones: with a file noted twice, the
  // first release leaves a count of 1 and Holds stays true until the second.
  reads_->erase(place_);
  reads_.reset();
}

OpenReads::Entry OpenReads::Note(FileIdentity identity) {
  Entry entry;
  entry.place_ = reads_->insert(identity);
  // The entry shares ownership of the set, so it can still be released after the OpenReads it came
  // from is gone.
  entry.reads_ = reads_;
  return entry;
}

bool OpenReads::Holds(FileIdentity identity) const { return reads_->count(identity) != 0; }

bool RefusesReadOnly(OpenMode mode) { return mode != OpenMode::kRead; }

FileFault RefusalOfOpened(OpenMode mode, OpenedKind kind, std::optional<FileIdentity> identity,
                          const OpenReads& reads) {
  if (mode == OpenMode::kRead) {
    // A directory opens for reading on some hosts; here it is a refused file,
    // as it is for writing.
    if (kind == OpenedKind::kDirectory) return FileFault::kIsDirectory;
    if (kind != OpenedKind::kOrdinary) return FileFault::kNotAFile;
    return FileFault::kNone;
  }
  // Reached for create and append alone. An identity the host cannot tell refuses nothing here.
  if (identity && reads.Holds(*identity)) return FileFault::kLocked;
  return FileFault::kNone;
}

bool IsLocked(OpenedKind kind) { return kind == OpenedKind::kOrdinary; }

bool EmptiesOnOpen(OpenMode mode, OpenedKind kind) {
  return mode == OpenMode::kCreate && kind == OpenedKind::kOrdinary;
}

FileFault RefusalOfReplaced(OpenedKind kind, std::optional<FileIdentity> identity,
                            const OpenReads& reads) {
  if (kind != OpenedKind::kOrdinary) return FileFault::kAccessDenied;
  if (identity && reads.Holds(*identity)) return FileFault::kLocked;
  return FileFault::kNone;
}

FileResult<std::unique_ptr<File>> RuledFileSystem::Open(std::string_view name, OpenMode mode) {
  if (HoldsControlByte(name)) return {nullptr, FileFault::kBadName};
  return OpenName(name, mode, nullptr);
}

FileResult<std::unique_ptr<File>> RuledFileSystem::OpenUnlessKnown(std::string_view name,
                                                                   OpenMode mode,
                                                                   const KnownFile& known) {
  if (HoldsControlByte(name)) return {nullptr, FileFault::kBadName};
  return OpenName(name, mode, &known);
}

FileResult<std::unique_ptr<File>> RuledFileSystem::OpenKnown(std::string_view name, OpenMode mode,
                                                             const FileIdentity& identity) {
  if (HoldsControlByte(name)) return {nullptr, FileFault::kBadName};
  return OpenKnownName(name, mode, identity);
}

// The default ignores the identity; a host that can use it overrides this.
FileResult<std::unique_ptr<File>> RuledFileSystem::OpenKnownName(std::string_view name,
                                                                 OpenMode mode,
                                                                 const FileIdentity&) {
  return OpenName(name, mode, nullptr);
}

FileResult<std::unique_ptr<File>> RuledFileSystem::OpenReplacement(std::string_view name) {
  if (HoldsControlByte(name)) return {nullptr, FileFault::kBadName};
  return OpenReplacementName(name);
}

FileKind RuledFileSystem::KindOf(std::string_view name) {
  return HoldsControlByte(name) ? FileKind::kAbsent : KindOfName(name);
}

std::optional<FileIdentity> RuledFileSystem::IdentityOf(std::string_view name) {
  if (HoldsControlByte(name)) return std::nullopt;
  return IdentityOfName(name);
}

FileFault RuledFileSystem::Remove(std::string_view name) {
  return HoldsControlByte(name) ? FileFault::kBadName : RemoveName(name);
}

std::string RuledFileSystem::Resolve(std::string_view name) {
  return HoldsControlByte(name) ? std::string(name) : ResolveName(name);
}

FileResult<std::size_t> ReplacementFile::Read(std::span<std::byte> buffer) {
  return parts_->Copy().Read(buffer);
}

FileFault ReplacementFile::Write(std::span<const std::byte> bytes) {
  return parts_->Copy().Write(bytes);
}

FileResult<std::uint64_t> ReplacementFile::Size() { return parts_->Copy().Size(); }

FileFault ReplacementFile::Seek(std::uint64_t offset) { return parts_->Copy().Seek(offset); }

FileFault ReplacementFile::Truncate(std::uint64_t length) {
  return parts_->Copy().Truncate(length);
}

std::optional<FileIdentity> ReplacementFile::Identity() {
  return open_ ? parts_->Copy().Identity() : std::nullopt;
}

FileFault ReplacementFile::Commit() {
  if (committed_ || !open_) return FileFault::kNone;
  // A fault here or in the move leaves committed_ false, so Commit can be tried again and Close
  // still deletes the copy.
  if (const FileFault fault = parts_->Flush(); fault != FileFault::kNone) return fault;
  if (const FileFault fault = parts_->MoveOver(); fault != FileFault::kNone) return fault;
  committed_ = true;
  return FileFault::kNone;
}

FileResult<std::uint64_t> ReplacementFile::ReplacedSize() { return parts_->OldSize(); }

FileFault ReplacementFile::Close() {
  if (!open_) return FileFault::kNone;
  // Cleared first, so that the destructor's Close after an explicit one does nothing.
  open_ = false;
  const FileFault fault = parts_->Copy().Close();
  // Runs even when closing the copy failed; that fault is still what the caller gets.
  if (!committed_) parts_->RemoveCopy();
  parts_->ReleaseOld();
  return fault;
}

}  // namespace common

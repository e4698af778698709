#pragma once
// The rules of common/file_system.h that every host's file system keeps,
// written once over what the host tells of a file it has opened: the run's
// files open for reading, which opened files are refused, locked and
// emptied, and the protocol of a replacement (written under a work name,
// put in place by Commit, dropped by a Close before it).
//
// A host's file system (host/posix_file_system.cc,
// host/windows_file_system.cc; a new host adds host/NAME_file_system.cc) keeps
// only its primitives: opening by the host's spelling of a name with a
// sharing or a lock, a file's identity, kind and size, seeking, cutting,
// flushing, moving a file over another and removing one, and the mapping of
// its error codes. It asks these functions what to do and does it.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/file_system.h"

namespace common {

// The files this run has open for reading, one entry per open file, under
// whatever name each was opened: a file the run writes is never one it
// reads. Copies share one list.
class OpenReads {
 public:
  // One file's place in the list, given back when it is destroyed or
  // released (when the file closes).
  class Entry {
   public:
    Entry() = default;
    Entry(Entry&& other) noexcept;
    Entry& operator=(Entry&& other) noexcept;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry() { Release(); }
    void Release();

   private:
    friend class OpenReads;
    std::shared_ptr<std::multiset<FileIdentity>> reads_;
    std::multiset<FileIdentity>::iterator place_{};
  };

  // Counts the file `identity` as read until the entry is released.
  Entry Note(FileIdentity identity);
  bool Holds(FileIdentity identity) const;

 private:
  std::shared_ptr<std::multiset<FileIdentity>> reads_ =
      std::make_shared<std::multiset<FileIdentity>>();
};

// What a name turned out to stand for once opened.
enum class OpenedKind { kOrdinary, kDirectory, kOther };

// Whether a file found read-only keeps an open in `mode` away from it: only
// a write (create or append) is refused, before the open, which would
// already empty a file to create.
bool RefusesReadOnly(OpenMode mode);

// The fault that refuses a file just opened in `mode`, kNone when it may be
// used: a directory or anything but an ordinary file is not read (a pipe can
// wait for a writer for ever, a device may never end), and a file this run
// reads is not written, under any name. `identity` is nullopt when the host
// cannot tell it.
FileFault RefusalOfOpened(OpenMode mode, OpenedKind kind, std::optional<FileIdentity> identity,
                          const OpenReads& reads);

// Only ordinary files are locked: a device or a pipe is shared by nature,
// and a lock on it would meet every other program that uses it.
bool IsLocked(OpenedKind kind);

// A create empties an ordinary file, once the checks on the opened file are
// passed; a device has nothing to empty.
bool EmptiesOnOpen(OpenMode mode, OpenedKind kind);

// The fault that refuses a replacement of the file now under the name, when
// `kind` is set, kNone when it may be replaced: only an ordinary file is
// replaced (never a device, nor what a name of the system's own folders
// stands for), and not one this run reads.
FileFault RefusalOfReplaced(OpenedKind kind, std::optional<FileIdentity> identity,
                            const OpenReads& reads);

// A file system over a host's primitives. A name that holds a byte below 32
// is refused here, before the system sees it (a 0 would cut the name
// short); each host's class gets the names that pass, and the run's files
// open for reading to keep.
class RuledFileSystem : public FileSystem {
 public:
  FileResult<std::unique_ptr<File>> Open(std::string_view name, OpenMode mode) final;
  FileResult<std::unique_ptr<File>> OpenUnlessKnown(std::string_view name, OpenMode mode,
                                                    const KnownFile& known) final;
  FileResult<std::unique_ptr<File>> OpenKnown(std::string_view name, OpenMode mode,
                                              const FileIdentity& identity) final;
  FileResult<std::unique_ptr<File>> OpenReplacement(std::string_view name) final;
  FileKind KindOf(std::string_view name) final;
  std::optional<FileIdentity> IdentityOf(std::string_view name) final;
  FileFault Remove(std::string_view name) final;
  std::string Resolve(std::string_view name) final;

 protected:
  // The operations of FileSystem, for a name without a control byte.
  // OpenName asks `known`, when given, as OpenUnlessKnown does.
  virtual FileResult<std::unique_ptr<File>> OpenName(std::string_view name, OpenMode mode,
                                                     const KnownFile* known) = 0;
  // OpenKnown's host part; this one is OpenName.
  virtual FileResult<std::unique_ptr<File>> OpenKnownName(std::string_view name, OpenMode mode,
                                                          const FileIdentity& identity);
  virtual FileResult<std::unique_ptr<File>> OpenReplacementName(std::string_view name) = 0;
  virtual FileKind KindOfName(std::string_view name) = 0;
  virtual std::optional<FileIdentity> IdentityOfName(std::string_view name) = 0;
  virtual FileFault RemoveName(std::string_view name) = 0;
  virtual std::string ResolveName(std::string_view name) = 0;

  OpenReads& reads() { return reads_; }

 private:
  OpenReads reads_;
};

// The work name of a replacement of `target`, beside it: one per file, so a
// copy left by a run that was killed is taken over, not added to.
template <typename HostName>
HostName WorkNameOf(const HostName& target) {
  HostName work = target;
  for (const char c : {'.', 'n', 'e', 'w'})
    work.push_back(static_cast<typename HostName::value_type>(c));
  return work;
}

// A host's parts of one replacement: the new copy, open for writing under
// the work name, and the old file, held open and locked until the copy
// closes.
class ReplacementParts {
 public:
  virtual ~ReplacementParts() = default;
  // The new copy, as written so far.
  virtual File& Copy() = 0;
  // Puts the copy's bytes on the disk.
  virtual FileFault Flush() = 0;
  // Moves the copy's work name over the file it replaces, in one step.
  virtual FileFault MoveOver() = 0;
  // Deletes the copy's work name (a copy never committed).
  virtual void RemoveCopy() = 0;
  // The size of the old file as it is now; 0 when there is none.
  virtual FileResult<std::uint64_t> OldSize() = 0;
  // Lets the old file go.
  virtual void ReleaseOld() = 0;
};

// A replacement over a host's parts: the file's name always stands for the
// old or the new file, whole. Commit puts the copy on the disk before the
// name moves, so a crash never leaves the name on an empty new file; a
// replacement closed before its Commit deletes its copy and leaves the old
// file as it was.
class ReplacementFile : public File {
 public:
  explicit ReplacementFile(std::unique_ptr<ReplacementParts> parts) : parts_(std::move(parts)) {}
  ~ReplacementFile() override { Close(); }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  FileResult<std::size_t> Read(std::span<std::byte> buffer) override;
  FileFault Write(std::span<const std::byte> bytes) override;
  FileResult<std::uint64_t> Size() override;
  FileFault Seek(std::uint64_t offset) override;
  FileFault Truncate(std::uint64_t length) override;
  FileFault Commit() override;
  FileResult<std::uint64_t> ReplacedSize() override;
  std::optional<FileIdentity> Identity() override;
  FileFault Close() override;

 private:
  std::unique_ptr<ReplacementParts> parts_;
  bool open_ = true;
  bool committed_ = false;
};

}  // namespace common

#pragma once
// The file system of the host, through POSIX calls. Names are code page 437
// bytes, spelled on disk in UTF-8 (common/host_name.h); the listing of a
// directory maps back, so that letter case is matched on the characters.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_rules.h"
#include "common/file_system.h"
#include "common/slot_table.h"

namespace common {

// The names of a directory by their case-folded form (FoldNameCase), in
// little memory: the names in one block, one after the other, and a table
// of where each starts, looked up by the hash of the folded form. A split
// that creates tens of thousands of files keeps each name in a few more
// bytes than the name itself.
class FoldedNames {
 public:
  // Adds `name`; of several names with one folded form the first in byte
  // order is kept.
  void Add(std::string_view name);
  // The name kept for the folded form of `name`; nullopt when there is
  // none. Valid until the next Add.
  std::optional<std::string_view> Find(std::string_view name) const;

 private:
  // The name that starts at `start` in the block.
  std::string_view NameAt(std::uint32_t start) const;
  std::string names_;  // each ended by a 0, which no name holds
  SlotTable starts_;   // of the names kept, by the hash of the folded form
};

class PosixFileSystem : public RuledFileSystem {
 protected:
  FileResult<std::unique_ptr<File>> OpenName(std::string_view name, OpenMode mode,
                                             const KnownFile* known) override;
  FileResult<std::unique_ptr<File>> OpenKnownName(std::string_view name, OpenMode mode,
                                                  const FileIdentity& identity) override;
  FileResult<std::unique_ptr<File>> OpenReplacementName(std::string_view name) override;
  FileKind KindOfName(std::string_view name) override;
  std::optional<FileIdentity> IdentityOfName(std::string_view name) override;
  FileFault RemoveName(std::string_view name) override;
  std::string ResolveName(std::string_view name) override;

 private:
  // The names of the last directory listed, by their case-folded form, so
  // that resolving many new names in one directory (a split creating
  // thousands of symbol files) lists it once, not once per name. It is
  // trusted only while the directory's identity and change time are the
  // ones seen when it was listed or last changed by this process.
  struct Listing {
    bool valid = false;
    std::string directory;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    FoldedNames names;
  };
  FileResult<std::unique_ptr<File>> SettleOpened(int fd, const struct stat& st, OpenMode mode,
                                                 const KnownFile* known);
  // The host's (UTF-8) path of the file `name` denotes.
  std::string HostPath(std::string_view name);
  std::string ResolveExisting(std::string_view name, bool& existed);
  std::optional<std::string_view> ListedMatch(const std::string& directory,
                                              const std::string& base);
  void NoteCreated(const std::string& directory, const std::string& base);
  void ForgetListing(const std::string& directory);
  void KeepListingAfterCreate(const std::string& path);
  Listing listing_;
};

// A file over an open descriptor, which it owns and closes.
std::unique_ptr<File> FileOfDescriptor(int fd);

// The fault that an errno value stands for (one table).
FileFault FaultFromErrno(int error_number);

// A lock on the open file `fd` as the sharing of the original system gives
// it: shared to read, exclusive to write, held until the descriptor is
// closed. For ordinary files only: the caller leaves devices and pipes
// unlocked. One that another run holds is refused at once (kLocked), as a
// sharing violation is; a file system that has no locks lets the file go
// unlocked (kNone).
FileFault LockOpenFile(int fd, bool exclusive);

}  // namespace common

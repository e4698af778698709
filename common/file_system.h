#pragma once
// Files: a small interface over the operating system's file access, with an
// implementation per host (PosixFileSystem, WindowsFileSystem) over the
// rules written once in common/file_rules.h, and an in-memory double for
// tests (tests/support/fake_file_system.h) that can fail on request. Every
// implementation is held to this contract by one suite
// (tests/support/file_system_contract.h).
//
// Names are code page 437 bytes, on every host: each implementation spells
// them in its host's characters and maps the names it finds back, by the
// one mapping of common/host_name.h (UTF-8 on POSIX, UTF-16 on Windows;
// bytes 128 to 255 as their glyphs, 127 as the character 127). A name that
// holds a byte below 32 is refused, kBadName from Open, OpenReplacement and
// Remove, kAbsent from KindOf, itself from Resolve, before the system sees
// it. A name found on disk that maps to no code page 437 name (a house
// glyph, a euro sign) matches none.
//
// Names are not case-sensitive, as on the system these programs come from:
// an existing file whose name differs from the one asked for only in the
// letter case of A to Z is that file (for open, append and remove); a new
// file is created with the name as spelled. quarlen takes its names as
// given and opens them through its own layer (quarlen/host_io.h).
//
// Operations report a FileFault; the failure conditions of the disk, not
// errno values, are what callers see; each program decides what a fault
// means to it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace common {

enum class FileFault {
  kNone,
  kNotFound,        // no such file
  kPathNotFound,    // a directory on the way does not exist
  kAccessDenied,    // refused: read-only file, no permission, a directory
  kLocked,          // a sharing or lock conflict with another program
  kWriteProtected,  // the medium or file system is read-only
  kNoSpace,         // the disk is full, or a write was completed only in part
  kTooLarge,        // the file would pass the size limit set for the process
  kTooManyOpen,     // no free file handle
  kDirectoryFull,   // no room for a new directory entry
  kNoMemory,
  kBadName,      // a name the file system refuses (too long, bad bytes)
  kNoDevice,     // the device addressed does not exist
  kNotReady,     // the device is not ready
  kMediaError,   // the medium cannot be recognised
  kWriteFault,   // the device reported a write fault
  kIsDirectory,  // a directory named where a file belongs
  kNotAFile,     // a pipe, a device or a socket named where a file is read
  kBrokenPipe,   // the pipe written to has no reader left
  kIoError,      // any other failure of the device
};

// A short text of the system's reason for a fault, for messages on
// standard error ("No such file or directory" and the like).
std::string_view FaultText(FileFault fault);

// `name` with the letters A to Z in lower case and every other byte as it
// is (bytes above 127 are code page 437 text): two names denote the same
// file when their folded forms are equal.
std::string FoldNameCase(std::string_view name);

// Which file a name or an open file is, whatever names it has (links of
// either kind): its device or volume and its index there.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

template <typename T>
struct FileResult {
  T value{};
  FileFault fault = FileFault::kNone;
  bool ok() const { return fault == FileFault::kNone; }
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to buffer.size() bytes; 0 bytes read with kNone is the end.
  virtual FileResult<std::size_t> Read(std::span<std::byte> buffer) = 0;
  // Writes all of `bytes`, or reports why not (a short write is kNoSpace).
  virtual FileFault Write(std::span<const std::byte> bytes) = 0;
  // The file's size. A host may answer with the size its open found until
  // the file is first read, written, moved in (Seek) or cut.
  virtual FileResult<std::uint64_t> Size() = 0;
  // Moves the position of the next read or write.
  virtual FileFault Seek(std::uint64_t offset) = 0;
  // Cuts the file to `length` bytes.
  virtual FileFault Truncate(std::uint64_t length) = 0;
  // For a replacement (FileSystem::OpenReplacement): puts the file, as
  // written so far, in the place of the file it replaces, in one step. Any
  // other file has nothing to put in place: kNone. A fault leaves the old
  // file where it was.
  virtual FileFault Commit() { return FileFault::kNone; }
  // For a replacement: the size of the file it is to take the place of, as
  // that file is now (0 when there is none). The replacement holds that
  // file locked, so no other run changes it before the Commit. Any other
  // file replaces none: 0.
  virtual FileResult<std::uint64_t> ReplacedSize() { return {}; }
  // Which file this is; nullopt when the system cannot tell.
  virtual std::optional<FileIdentity> Identity() { return std::nullopt; }
  // Closes the file; later calls do nothing. The destructor closes too. A
  // replacement closed before its Commit is dropped, and the file it was to
  // replace stays as it was.
  virtual FileFault Close() = 0;
};

// What a name stands for, links followed.
enum class FileKind { kAbsent, kOrdinary, kOther };

enum class OpenMode {
  kRead,       // an existing file, for reading
  kCreate,     // created, or emptied if it exists, for writing
  kReadWrite,  // an existing file kept as it is, or a new empty one; for
               // reading and writing (the base of appending)
};

// A file the run writes is never one it reads: a create or an append of a
// file that the run has open for reading (the same file under any name, a
// link of either kind) is refused with kLocked before anything is written.
// Files are locked as a sharing system locks them, for as long as they are
// open: shared while open for reading, exclusive while open for writing; a
// lock that another run holds is kLocked too. Only ordinary files are
// locked: a device or a pipe is shared by nature, and a lock on it would
// meet every other program that uses it. Appends always go to the end.
//
// Only ordinary files are read: a name that stands for a pipe, a device or
// a socket is refused for kRead (kNotAFile), since a pipe can wait for a
// writer for ever and a device may never end. No open waits for another
// program: a pipe without a reader is refused for kCreate (kNoDevice).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens the file `name` denotes (see Resolve) in `mode`; for kCreate and
  // kReadWrite a name that denotes no file makes a new one, spelled as
  // given. The value is null unless the fault is kNone:
  // - kNotFound: kRead of a name that denotes no file;
  // - kPathNotFound: the name's directory does not exist;
  // - kAccessDenied: a read-only file (a regular file its owner may not
  //   write) opened for kCreate or kReadWrite, whoever asks and whatever the
  //   directory allows, looked at before the open so the file stays as it
  //   was; a directory, in any mode; the system's refusal of access;
  // - kLocked: kCreate or kReadWrite of a file this run has open for
  //   reading, or a lock another run holds (see above);
  // - any other fault the system reports (no free handle, no space for a
  //   directory entry, a name it refuses, a device failure), as FileFault.
  virtual FileResult<std::unique_ptr<File>> Open(std::string_view name, OpenMode mode) = 0;

  // Whether the caller already has the file of this identity in hand (a
  // split that met it under another of its names).
  using KnownFile = std::function<bool(const FileIdentity&)>;
  // Open, for a caller that holds files by identity: `known` is asked of
  // the identity of the file `name` denotes before that file is refused,
  // locked or emptied; when it answers true the file is left as it was,
  // nothing is kept open, and the value is null with kNone. A host asks
  // the open itself, so that a new name costs no look of its own. This
  // one looks first (IdentityOf), then opens.
  virtual FileResult<std::unique_ptr<File>> OpenUnlessKnown(std::string_view name, OpenMode mode,
                                                            const KnownFile& known);

  // Open, for a file the caller had open before as `identity` (a split
  // writing out lines it kept while the file was closed): the same answer
  // as Open. A host may open the name as spelled at once and keep that file
  // when the open's own look finds `identity`, without resolving the name
  // again; any other file there takes the ordinary way. This one is Open.
  virtual FileResult<std::unique_ptr<File>> OpenKnown(std::string_view name, OpenMode mode,
                                                      const FileIdentity& identity);

  // A new file, for writing, that is to take the place of the file `name`
  // (through a link: of the file the link names, the link itself staying)
  // once File::Commit is called; until then `name` is untouched, so a file
  // being replaced is always either the old or the new file, whole. The
  // new file gets the old one's permissions, and its owner and group where
  // the process may set them. A missing `name` is made by the Commit.
  virtual FileResult<std::unique_ptr<File>> OpenReplacement(std::string_view name) = 0;
  // What `name` stands for, links followed; kAbsent also when the system
  // cannot tell (the open that follows reports why).
  virtual FileKind KindOf(std::string_view name) = 0;
  // Which file `name` denotes (see Resolve), links followed; nullopt when
  // it denotes none or the system cannot tell.
  virtual std::optional<FileIdentity> IdentityOf(std::string_view name) = 0;

  // Deletes the file `name` denotes (see Resolve). kNone when it is gone;
  // kNotFound when the name denotes no file (kPathNotFound when its
  // directory does not exist); kAccessDenied for a read-only file, whoever
  // asks and whatever the directory allows, which then stays; any other
  // fault as the system reports it.
  virtual FileFault Remove(std::string_view name) = 0;

  // The name of the existing file that `name` denotes, as it is spelled on
  // disk (in code page 437); `name` itself when no such file exists. The exact spelling wins;
  // else the entries of the name's directory are compared by their
  // FoldNameCase forms, the first in byte order taken when several match.
  // Only the last part of a path is resolved this way.
  virtual std::string Resolve(std::string_view name) = 0;
};

}  // namespace common

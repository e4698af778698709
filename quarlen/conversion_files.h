#pragma once
// The opening of a run's two files, written once over a few primitives that
// each host gives (ConversionHost): which names and files are one, in what
// order they are looked at, which are locked, where the output begins and
// when it is emptied. A new host adds host/NAME_io.cc, which implements
// ConversionHost and OpenHostConversionFiles() beside quarlen/host_io.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/file_system.h"
#include "quarlen/host_io.h"

namespace quarlen {

// What tells one file from another on the host (POSIX: the device and the
// inode; Windows: the volume and the file index). Equal for two names or
// two open files of one file.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file_high = 0;
  std::uint64_t file_low = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What the host tells of a file it opened for the run.
struct OpenFacts {
  bool ordinary = false;  // an ordinary file on disk: locked, measured, emptied
  // nullopt for a file never taken for another: a terminal (what is written
  // to it never comes back as its input) and a kind the host cannot tell.
  std::optional<FileIdentity> identity;
  std::uint64_t position = 0;  // where the next read or write goes
  std::uint64_t size = 0;      // 0 also for a size the system does not know
  bool only_appends = false;   // every write goes to the file's end
};

// A file the host opened, or why it could not.
struct HostOpen {
  std::unique_ptr<common::File> file;  // null when it could not be opened
  common::FileFault fault = common::FileFault::kNone;
  // The open was refused for a lock that another program holds (a host
  // whose opens lock by their sharing).
  bool refused_by_lock = false;
  OpenFacts facts;
  // The host's own handle of `file` (a descriptor, a HANDLE), for Lock and
  // MaybeOneFile.
  std::intptr_t native = -1;
};

// The primitives. Names are used exactly as given; "-" (kStandardStream)
// is standard input for the input and standard output for the output, and
// the host opens a handle of its own for it, so that closing it leaves the
// stream itself alone.
class ConversionHost {
 public:
  virtual ~ConversionHost() = default;

  // The identity of the file `name` denotes now, looked at without opening
  // it for reading or writing (a named pipe's open would wait for a writer
  // or take the pipe's one end); `output` tells which standard stream "-"
  // is. nullopt when it cannot be told, and for a kind whose names are not
  // compared: a character device (only the open files can tell a terminal)
  // and a name in a device namespace.
  virtual std::optional<FileIdentity> IdentityOfName(const std::string& name, bool output) = 0;

  // The path `name` resolves to, links and dots followed; nullopt where the
  // host does not tell. Two named files that resolve to one path are one
  // file, where their identities cannot prove it.
  virtual std::optional<std::string> ResolvedPath(const std::string& name) = 0;

  // Opens an existing file for reading.
  virtual HostOpen OpenInput(const std::string& name) = 0;

  // Opens a file for writing, created when missing, never emptied here.
  virtual HostOpen OpenOutput(const std::string& name) = 0;

  // Locks an open ordinary file for as long as it is open: shared to read,
  // exclusive to write. kLocked when another program holds a lock that
  // refuses it; kNone where the host's open locked it already by its
  // sharing, or where the file system has no locks.
  virtual common::FileFault Lock(const HostOpen& file, bool exclusive) = 0;

  // True for two open files of differing identity that may still be one:
  // a file seen through two layers of an overlay, whose locks do not meet.
  virtual bool MaybeOneFile(const HostOpen& a, const HostOpen& b) = 0;

  // The processors the system gives this process.
  virtual unsigned Processors() = 0;
};

// The host's primitives (host/posix_io.cc, host/windows_io.cc).
std::unique_ptr<ConversionHost> OpenHostConversionFiles();

// OpenConversionFiles (quarlen/host_io.h) over the primitives of `host`.
OpenedFiles OpenConversionFiles(const FileNames& names, ConversionHost& host);

}  // namespace quarlen

#pragma once
// The symbol files that a split keeps open between the records of their
// symbols, so that a symbol met again costs no opening, reading of the
// file's end and closing. Each file keeps its own buffer. The bytes the
// kept buffers hold are bounded: when they pass the bound, the least
// recently used buffers are written out and given back (the files stay
// open), and a buffer left unused for a while is given back as well, so
// that a file whose symbol does not come back (delisted) soon costs no
// memory. The least recently used file is closed when the count of files
// is full. Memory is bounded by the cache, not by the number of symbols.
//
// The caller numbers its files (slots 0, 1, 2, ...: a split numbers its
// symbol file names in the order it meets them). A file goes in with Keep
// and comes out again with Take; while it is out (file 2 of the split) the
// cache neither counts it nor writes it out. Every write-out is the
// file's own (OutputFile), so writes stay whole lines; closing raises the
// error code of a failed write-out or close, like OutputFile::Close.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fixer/files.h"

namespace fixer {

class OutputCache {
 public:
  using Slot = std::size_t;

  // At most `max_files` open files (none: each file put back is closed),
  // and buffers of at most `max_buffered` bytes in all.
  OutputCache(std::size_t max_files, std::size_t max_buffered);
  ~OutputCache();
  OutputCache(const OutputCache&) = delete;
  OutputCache& operator=(const OutputCache&) = delete;

  // The open file kept in `slot`, taken out; null when none is kept there.
  // Its buffer is held to its share from then on.
  std::unique_ptr<OutputFile> Take(Slot slot);
  // Keeps `file` open in `slot`, which holds none. A buffer of more than
  // twice its share is written out first; then the least recently used other buffers are
  // written out while the kept buffers pass max_buffered, and the least
  // recently used file is closed when more than max_files are kept. A
  // fault raises; the file that failed is closed all the same.
  void Keep(Slot slot, std::unique_ptr<OutputFile> file, Where where = Where::current());
  // Closes every kept file, each written out first, least recently used
  // first, without raising; the fault of each that failed. The slots are
  // free again afterwards.
  std::vector<common::FileFault> CloseAllQuietly();

  std::size_t open_files() const { return open_.count; }
  // The bytes the kept files' buffers hold.
  std::size_t buffered() const { return buffered_; }
  // The buffer a file may take while it is file 2: the memory over the
  // kept files that hold a buffer, with it, rounded down to a power of two.
  std::size_t Share();
  // For tests, which reach the bounds with a few small files.
  void SetBounds(std::size_t max_files, std::size_t max_buffered);

 private:
  static constexpr Slot kNone = static_cast<Slot>(-1);
  // A chain of kept files from the most to the least recently kept.
  struct Links {
    Slot newer = kNone;
    Slot older = kNone;
  };
  struct Chain {
    Slot newest = kNone;
    Slot oldest = kNone;
    std::size_t count = 0;
  };
  struct Entry {
    std::unique_ptr<OutputFile> file;  // null while taken out or closed
    Links open;                        // in open_
    Links held;                        // in held_, while it holds a buffer
    std::uint64_t kept_at = 0;         // the count of Keeps when last kept
  };
  void Link(Chain& chain, Links Entry::*links, Slot slot);
  void Unlink(Chain& chain, Links Entry::*links, Slot slot);
  bool Holds(Slot slot) const;
  // Takes the file out of both chains.
  std::unique_ptr<OutputFile> Remove(Slot slot);
  // Writes out the least recently used buffer and gives it back.
  void ReleaseOldestBuffer(const Where& where);

  std::size_t max_files_;
  std::size_t max_buffered_;
  std::size_t buffered_ = 0;     // the buffers of the kept files
  std::size_t share_files_ = 0;  // the count the share was last taken for
  std::size_t share_ = 0;
  std::uint64_t keeps_ = 0;
  std::vector<Entry> entries_;
  Chain open_;  // every kept file
  Chain held_;  // the kept files that hold a buffer
};

// The number of files a split keeps open under a limit of `open_files`
// the process may open: a quarter of them, at most 4096, and never so many
// that fewer than 16 are left for the rest of the program (the standard
// streams, the terminal, files 1 and 2): none under a limit of 16 or less.
std::size_t KeptOutputFilesUnder(std::size_t open_files);
// The same under the process's limit, raised first as far as the system
// lets it, up to 16384.
std::size_t KeptOutputFiles();

}  // namespace fixer

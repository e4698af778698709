#pragma once
// The symbol files of a split whose symbols come back (a download sorted
// by date), kept between their records, so that a symbol met again costs
// no opening, reading of the file's end and closing. Each file keeps its
// own buffer of lines, and a file need not be open to keep one: a symbol
// met again while its file is closed gets a buffer alone, and the file is
// opened again (appended to) only when the buffer is written out. The
// bytes the kept buffers hold are bounded: when they pass the bound, the
// least recently used buffers are written out and given back, and a
// buffer left unused for a while is given back as well, so that a file
// whose symbol does not come back (delisted) soon costs no memory. The
// count of open files is bounded too: a closed file opened for a
// write-out stays open while the count has room and is closed again
// otherwise, and an open file left unused for a while is closed when the
// count is full (else it rests, open, out of the shares of memory). Memory
// is bounded by the cache, not by the number of symbols; what stays for
// every symbol is its entry (the bytes the run left in its file, and its
// places in the chains).
//
// The caller numbers its files (slots 0, 1, 2, ...: a split numbers its
// symbol file names in the order it meets them). A file goes in with Keep
// and comes out again with Take; while it is out (file 2 of the split) the
// cache neither counts it nor writes it out. Every write-out is the
// file's own (OutputFile), so writes stay whole lines; closing raises the
// error code of a failed reopening, write-out or close, like
// OutputFile::Close.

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

  // The file kept in `slot` (open, or lines kept for it while closed),
  // taken out; null when none is kept there. Its buffer is held to its
  // share from then on.
  std::unique_ptr<OutputFile> Take(Slot slot);
  // Keeps `file` in `slot`, which holds none. A buffer of more than twice
  // its share is written out first; then the least recently used other
  // buffers are written out while the kept buffers pass max_buffered, and
  // the least recently used open file is closed when more than max_files
  // are open. A fault raises; the file that failed is closed all the same.
  void Keep(Slot slot, std::unique_ptr<OutputFile> file,
            SourcePlace where = SourcePlace::current());
  // Closes every kept file, each written out first, least recently used
  // first, without raising; the error code of each that failed. The slots
  // are free again afterwards.
  std::vector<ErrorCode> CloseAllQuietly();
  // The bytes the run left in the file of `slot` when it was last closed
  // (0 before): where a closed file is opened again without a search of
  // its end while nobody else wrote to it.
  std::uint64_t LengthOf(Slot slot) const {
    return slot < entries_.size() ? entries_[slot].length : 0;
  }
  void NoteLength(Slot slot, std::uint64_t length);

  std::size_t open_files() const { return open_.count; }
  // One more open file may be kept.
  bool HasRoomToOpen() const { return open_.count < max_files_; }
  // The files kept, open or not.
  std::size_t kept_files() const { return kept_; }
  // The bytes the kept files' buffers hold.
  std::size_t buffered() const { return buffered_; }
  // The buffer a file may take while it is file 2: the memory over the
  // kept files in use (all but the open ones resting), with it, rounded
  // down to a power of two.
  std::size_t Share();
  // For tests, which reach the bounds with a few small files.
  void SetBounds(std::size_t max_files, std::size_t max_buffered);

 private:
  // Slots in the chains are 32 bits: an entry stays for every symbol.
  using Index = std::uint32_t;
  static constexpr Index kNone = static_cast<Index>(-1);
  // A chain of kept files from the most to the least recently kept.
  struct Links {
    Index newer = kNone;
    Index older = kNone;
  };
  struct Chain {
    Index newest = kNone;
    Index oldest = kNone;
    std::size_t count = 0;
  };
  struct Entry {
    std::unique_ptr<OutputFile> file;  // null while taken out or closed
    std::uint64_t length = 0;          // the bytes the run left in it, when closed
    Links open;                        // in open_, while its file is open
    Links held;                        // in held_, while it holds a buffer
    std::uint32_t kept_at = 0;         // the count of Keeps when last kept (mod 2^32)
    bool resting = false;              // open, its buffer given back as unused
  };
  void Link(Chain& chain, Links Entry::*links, Slot slot);
  void Unlink(Chain& chain, Links Entry::*links, Slot slot);
  bool Holds(Slot slot) const;
  // Takes the file out of both chains.
  std::unique_ptr<OutputFile> Remove(Slot slot);
  // Counts the file of `slot` out of the cache.
  void Forget(Slot slot);
  // Closes the kept file of `slot` (in no chain), noting its length.
  void CloseKept(Slot slot, const SourcePlace& where);
  // Writes out the least recently used buffer and gives it back; a closed
  // file opened for it stays open when the count has room.
  void ReleaseOldestBuffer(const SourcePlace& where);
  // Unused while the files kept took two turns each.
  bool Stale(Index slot) const {
    return static_cast<std::uint32_t>(keeps_ - entries_[slot].kept_at) > 2 * kept_;
  }

  std::size_t max_files_;
  std::size_t max_buffered_;
  std::size_t buffered_ = 0;     // the buffers of the kept files
  std::size_t share_files_ = 0;  // the count the share was last taken for
  std::size_t share_ = 0;
  std::uint32_t keeps_ = 0;
  std::size_t kept_ = 0;     // the files kept, open or not
  std::size_t resting_ = 0;  // of them, those resting
  std::vector<Entry> entries_;
  Chain open_;  // every kept file
  Chain held_;  // the kept files that hold a buffer
};

// The number of files a split keeps open under a limit of `open_files`
// the process may open: all but an eighth of them, at most 16384, and
// never so many that fewer than 16 are left for the rest of the program
// (the standard streams, the terminal, files 1 and 2): none under a limit
// of 16 or less.
std::size_t KeptOutputFilesUnder(std::size_t open_files);
// The same under the process's limit, raised first as far as the system
// lets it, up to 18432 (16384 and the eighth left).
std::size_t KeptOutputFiles();

}  // namespace fixer

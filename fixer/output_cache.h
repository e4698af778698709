#pragma once
// The symbol files that a split keeps open between the records of their
// symbols, so that a symbol met again costs no opening, reading of the
// file's end and closing. Each file keeps its own buffer; the least
// recently used file is closed first when the cache is full, and a file
// put back with a buffer larger than its share of the cache's memory is
// written out and its buffer given back, so that memory is bounded by the
// cache, not by the number of symbols.
//
// The caller numbers its files (slots 0, 1, 2, ...: a split numbers its
// symbol file names in the order it meets them). A file goes in with Keep
// and comes out again with Take; while it is out (file 2 of the split) the
// cache does not count it. Closing raises the error code of a failed
// write-out or close, like OutputFile::Close.

#include <cstddef>
#include <memory>
#include <vector>

#include "fixer/files.h"

namespace fixer {

class OutputCache {
 public:
  using Slot = std::size_t;

  // At most `max_files` open files (at least 1), and buffers of about
  // `max_buffered` bytes in all: a file put back with more than its share
  // (max_buffered over the files kept) is written out.
  OutputCache(std::size_t max_files, std::size_t max_buffered);
  ~OutputCache();
  OutputCache(const OutputCache&) = delete;
  OutputCache& operator=(const OutputCache&) = delete;

  // The open file kept in `slot`, taken out; null when none is kept there.
  // Its buffer is held to its share from then on.
  std::unique_ptr<OutputFile> Take(Slot slot);
  // Keeps `file` open in `slot`, which holds none. The least recently used
  // file is closed when more than max_files are kept. A fault raises; the
  // file that failed is closed all the same.
  void Keep(Slot slot, std::unique_ptr<OutputFile> file, Where where = Where::current());
  // Closes every kept file, each written out first, least recently used
  // first, without raising; the fault of each that failed. The slots are
  // free again afterwards.
  std::vector<common::FileFault> CloseAllQuietly();

  std::size_t open_files() const { return open_files_; }
  // The share of the memory of a file to be kept, with the files kept now.
  std::size_t Share();
  void set_max_files(std::size_t max_files) { max_files_ = max_files; }

 private:
  static constexpr Slot kNone = static_cast<Slot>(-1);
  // The kept files are linked from the most to the least recently kept.
  struct Entry {
    std::unique_ptr<OutputFile> file;  // null while taken out or closed
    Slot newer = kNone;
    Slot older = kNone;
  };
  void Link(Slot slot);
  std::unique_ptr<OutputFile> Unlink(Slot slot);

  std::size_t max_files_;
  std::size_t max_buffered_;
  std::size_t open_files_ = 0;
  std::size_t buffered_ = 0;     // the buffers of the kept files
  std::size_t share_files_ = 0;  // the count the share was last taken for
  std::size_t share_ = 0;
  std::vector<Entry> entries_;
  Slot newest_ = kNone;
  Slot oldest_ = kNone;
};

// The number of files a split keeps open: a quarter of the files the
// process may open (the limit raised first as far as the system lets it,
// up to 16384), at least 4 and at most 4096.
std::size_t KeptOutputFiles();

}  // namespace fixer

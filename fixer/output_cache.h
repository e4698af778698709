#pragma once
// The symbol files that a split keeps open between the records of their
// symbols, so that a symbol met again costs no opening, reading of the
// file's end and closing. Each file keeps its own buffer; the least
// recently used file is closed first when the cache is full, and a file
// put back when the buffers together hold too much memory is written out
// and its buffer given back, so that memory is bounded by the cache, not
// by the number of symbols.
//
// A file goes in with Keep and comes out again with Take; while it is out
// (file 2 of the split) the cache does not count it. Closing raises the
// error code of a failed write-out or close, like OutputFile::Close.

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fixer/files.h"

namespace fixer {

class OutputCache {
 public:
  // At most `max_files` open files, and buffers of `max_buffered` bytes in
  // all (beyond that a file put back is written out).
  OutputCache(std::size_t max_files, std::size_t max_buffered);
  ~OutputCache();
  OutputCache(const OutputCache&) = delete;
  OutputCache& operator=(const OutputCache&) = delete;

  // The open file kept under `name`, taken out; null when none is kept.
  std::unique_ptr<OutputFile> Take(std::string_view name);
  // Keeps `file` open under `name`. The least recently used file is closed
  // when more than max_files are kept. A fault raises; the file that failed
  // is closed all the same.
  void Keep(std::string_view name, std::unique_ptr<OutputFile> file,
            Where where = Where::current());
  // Closes every kept file, each written out first, least recently used
  // first, without raising; the fault of each that failed.
  std::vector<common::FileFault> CloseAllQuietly();

  std::size_t open_files() const { return open_files_; }
  void set_max_files(std::size_t max_files) { max_files_ = max_files; }

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<OutputFile> file;  // null while taken out
  };
  using Order = std::list<Entry>;  // most recently kept first
  void Forget(Order::iterator entry);
  void CloseLeastRecentlyUsed(Where where);

  std::size_t max_files_;
  std::size_t max_buffered_;
  std::size_t open_files_ = 0;
  std::size_t buffered_ = 0;  // the buffer memory of the kept files
  Order order_;
  std::unordered_map<std::string_view, Order::iterator> by_name_;
};

// The number of files a split keeps open: a quarter of the files the
// process may open (the limit raised first as far as the system lets it,
// up to 16384), at least 4 and at most 4096.
std::size_t KeptOutputFiles();

}  // namespace fixer

#include "fixer/output_cache.h"

#include <algorithm>
#include <utility>

#include "common/open_file_limit.h"

namespace fixer {

using common::FileFault;

OutputCache::OutputCache(std::size_t max_files, std::size_t max_buffered)
    : max_files_(max_files), max_buffered_(max_buffered) {}

OutputCache::~OutputCache() { CloseAllQuietly(); }

std::unique_ptr<OutputFile> OutputCache::Take(std::string_view name) {
  const auto found = by_name_.find(name);
  if (found == by_name_.end() || found->second->file == nullptr) return nullptr;
  // The entry stays, empty, so that putting the file back finds it without
  // a new name being stored.
  std::unique_ptr<OutputFile> file = std::move(found->second->file);
  --open_files_;
  buffered_ -= file->buffer_capacity();
  return file;
}

void OutputCache::Keep(std::string_view name, std::unique_ptr<OutputFile> file,
                       Where where) {
  if (buffered_ + file->buffer_capacity() > max_buffered_) {
    try {
      file->ReleaseBuffer(where);
    } catch (...) {
      // A file whose write-out failed is closed all the same.
      file->CloseQuietly();
      throw;
    }
  }
  const auto found = by_name_.find(name);
  Order::iterator entry;
  if (found != by_name_.end()) {
    entry = found->second;
    order_.splice(order_.begin(), order_, entry);
  } else {
    order_.push_front(Entry{std::string(name), nullptr});
    entry = order_.begin();
    by_name_.emplace(entry->name, entry);
  }
  buffered_ += file->buffer_capacity();
  entry->file = std::move(file);
  ++open_files_;
  if (open_files_ > max_files_) CloseLeastRecentlyUsed(where);
}

void OutputCache::Forget(Order::iterator entry) {
  if (entry->file != nullptr) {
    --open_files_;
    buffered_ -= entry->file->buffer_capacity();
    entry->file->CloseQuietly();
  }
  by_name_.erase(entry->name);
  order_.erase(entry);
}

void OutputCache::CloseLeastRecentlyUsed(Where where) {
  // Empty entries (files taken out) are dropped on the way; they are found
  // again by name only while their file is kept.
  while (!order_.empty()) {
    const auto last = std::prev(order_.end());
    std::unique_ptr<OutputFile> file = std::move(last->file);
    Forget(last);
    if (file != nullptr) {
      --open_files_;
      buffered_ -= file->buffer_capacity();
      file->Close(where);
      return;
    }
  }
}

std::vector<FileFault> OutputCache::CloseAllQuietly() {
  std::vector<FileFault> faults;
  while (!order_.empty()) {
    const auto last = std::prev(order_.end());
    if (last->file != nullptr) {
      const FileFault fault = last->file->CloseQuietly();
      if (fault != FileFault::kNone) faults.push_back(fault);
    }
    Forget(last);
  }
  return faults;
}

std::size_t KeptOutputFiles() {
  constexpr std::size_t kFewest = 4;
  constexpr std::size_t kMost = 4096;
  // A quarter of the limit, so that the rest stays free for the program and
  // for what the command processor starts.
  return std::clamp<std::size_t>(common::RaiseOpenFileLimit(4 * kMost) / 4, kFewest, kMost);
}

}  // namespace fixer

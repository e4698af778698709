#include "fixer/output_cache.h"

#include <algorithm>
#include <utility>

#include "common/open_file_limit.h"

namespace fixer {

using common::FileFault;

OutputCache::OutputCache(std::size_t max_files, std::size_t max_buffered)
    : max_files_(max_files), max_buffered_(max_buffered) {}

OutputCache::~OutputCache() { CloseAllQuietly(); }

// A file's share with the files kept now and one more. Files that take
// turns ask for it with the same count again and again.
std::size_t OutputCache::Share() {
  if (share_files_ != open_files_ + 1) {
    share_files_ = open_files_ + 1;
    share_ = max_buffered_ / share_files_;
  }
  return share_;
}

void OutputCache::Link(Slot slot) {
  Entry& entry = entries_[slot];
  entry.newer = kNone;
  entry.older = newest_;
  if (newest_ != kNone) entries_[newest_].newer = slot;
  newest_ = slot;
  if (oldest_ == kNone) oldest_ = slot;
  ++open_files_;
}

std::unique_ptr<OutputFile> OutputCache::Unlink(Slot slot) {
  Entry& entry = entries_[slot];
  (entry.newer != kNone ? entries_[entry.newer].older : newest_) = entry.older;
  (entry.older != kNone ? entries_[entry.older].newer : oldest_) = entry.newer;
  entry.newer = entry.older = kNone;
  --open_files_;
  buffered_ -= entry.file->buffer_capacity();
  return std::move(entry.file);
}

std::unique_ptr<OutputFile> OutputCache::Take(Slot slot) {
  if (slot >= entries_.size() || entries_[slot].file == nullptr) return nullptr;
  std::unique_ptr<OutputFile> file = Unlink(slot);
  // While it is file 2 its buffer stays within its share, so that it comes
  // back without being written out.
  file->LimitBuffer(Share());
  return file;
}

void OutputCache::Keep(Slot slot, std::unique_ptr<OutputFile> file, Where where) {
  // Each kept file may hold its share of the memory, the files kept now
  // counted; a file with a larger buffer (it grew while it was file 2), or
  // one that the memory left cannot take, is written out and starts small
  // again. Shares taken while fewer files were kept shrink as those files
  // come back, so the kept buffers pass max_buffered only for a round.
  const std::size_t share = Share();
  if (file->buffer_capacity() > share || buffered_ + file->buffer_capacity() > max_buffered_) {
    try {
      file->ReleaseBuffer(where);
    } catch (...) {
      // A file whose write-out failed is closed all the same.
      file->CloseQuietly();
      throw;
    }
  }
  if (slot >= entries_.size()) entries_.resize(slot + 1);
  buffered_ += file->buffer_capacity();
  entries_[slot].file = std::move(file);
  Link(slot);
  if (open_files_ > max_files_) Unlink(oldest_)->Close(where);
}

std::vector<FileFault> OutputCache::CloseAllQuietly() {
  std::vector<FileFault> faults;
  while (oldest_ != kNone) {
    const FileFault fault = Unlink(oldest_)->CloseQuietly();
    if (fault != FileFault::kNone) faults.push_back(fault);
  }
  entries_.clear();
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

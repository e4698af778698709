#include "fixer/output_cache.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "common/open_file_limit.h"

namespace fixer {

using common::FileFault;

OutputCache::OutputCache(std::size_t max_files, std::size_t max_buffered)
    : max_files_(max_files), max_buffered_(max_buffered) {}

OutputCache::~OutputCache() { CloseAllQuietly(); }

void OutputCache::SetBounds(std::size_t max_files, std::size_t max_buffered) {
  max_files_ = max_files;
  max_buffered_ = max_buffered;
  share_files_ = 0;
}

// A file's share with the files that hold a buffer now and one more,
// rounded down to a power of two: the files that hold one come and go all
// the time in a history (listed, delisted, a day missing), and a share
// that followed every one of them would have every buffer moved or written
// out at each change. In steps of two, the shares of the files kept stay
// within the memory, and a buffer moves only when the count halves or
// doubles. Files that take turns ask for it with the same count again and
// again, so it is worked out only when the count changes.
std::size_t OutputCache::Share() {
  if (share_files_ != held_.count + 1) {
    share_files_ = held_.count + 1;
    share_ = std::bit_floor(max_buffered_ / share_files_);
  }
  return share_;
}

void OutputCache::Link(Chain& chain, Links Entry::*links, Slot slot) {
  Links& link = entries_[slot].*links;
  link.newer = kNone;
  link.older = chain.newest;
  if (chain.newest != kNone) (entries_[chain.newest].*links).newer = slot;
  chain.newest = slot;
  if (chain.oldest == kNone) chain.oldest = slot;
  ++chain.count;
}

void OutputCache::Unlink(Chain& chain, Links Entry::*links, Slot slot) {
  Links& link = entries_[slot].*links;
  (link.newer != kNone ? (entries_[link.newer].*links).older : chain.newest) = link.older;
  (link.older != kNone ? (entries_[link.older].*links).newer : chain.oldest) = link.newer;
  link = Links{};
  --chain.count;
}

bool OutputCache::Holds(Slot slot) const { return entries_[slot].file->buffer_capacity() > 0; }

std::unique_ptr<OutputFile> OutputCache::Remove(Slot slot) {
  if (Holds(slot)) {
    Unlink(held_, &Entry::held, slot);
    buffered_ -= entries_[slot].file->buffer_capacity();
  }
  Unlink(open_, &Entry::open, slot);
  return std::move(entries_[slot].file);
}

void OutputCache::ReleaseOldestBuffer(const Where& where) {
  const Slot slot = held_.oldest;
  OutputFile& file = *entries_[slot].file;
  Unlink(held_, &Entry::held, slot);
  buffered_ -= file.buffer_capacity();
  try {
    file.ReleaseBuffer(where);
  } catch (...) {
    // A file whose write-out failed is closed all the same (it is out of
    // the chain of buffers already).
    Unlink(open_, &Entry::open, slot);
    std::unique_ptr<OutputFile> failed = std::move(entries_[slot].file);
    failed->CloseQuietly();
    throw;
  }
}

std::unique_ptr<OutputFile> OutputCache::Take(Slot slot) {
  if (slot >= entries_.size() || entries_[slot].file == nullptr) return nullptr;
  std::unique_ptr<OutputFile> file = Remove(slot);
  // While it is file 2 its buffer stays within its share, so that it comes
  // back without being written out.
  file->LimitBuffer(Share());
  return file;
}

void OutputCache::Keep(Slot slot, std::unique_ptr<OutputFile> file, Where where) {
  if (max_files_ == 0) {
    file->Close(where);
    return;
  }
  // A file with a buffer of more than twice its share (it grew while it
  // was file 2 for the first time, or the files that hold a buffer doubled
  // since it was taken out) is written out and starts small again.
  if (file->buffer_capacity() > 2 * Share()) {
    try {
      file->ReleaseBuffer(where);
    } catch (...) {
      file->CloseQuietly();
      throw;
    }
  }
  if (slot >= entries_.size()) entries_.resize(slot + 1);
  Entry& entry = entries_[slot];
  entry.file = std::move(file);
  entry.kept_at = ++keeps_;
  Link(open_, &Entry::open, slot);
  if (Holds(slot)) {
    Link(held_, &Entry::held, slot);
    buffered_ += entry.file->buffer_capacity();
  }
  // Over the memory, the buffers least recently used go first: with the
  // symbols taking turns, each has held its lines for a whole round.
  while (buffered_ > max_buffered_ && held_.oldest != slot) ReleaseOldestBuffer(where);
  // A buffer unused while the files kept took two turns each belongs to a
  // symbol that stopped (delisted, or pausing): it is written out, so that
  // its memory goes to the files still in use. (Counted in the files kept,
  // not in those that hold a buffer: a file in use comes back within a
  // turn of every symbol trading, however few buffers are left.) One a
  // Keep is enough to follow the symbols that stop.
  if (held_.oldest != kNone && held_.oldest != slot &&
      keeps_ - entries_[held_.oldest].kept_at > 2 * open_.count) {
    ReleaseOldestBuffer(where);
  }
  if (open_.count > max_files_) Remove(open_.oldest)->Close(where);
}

std::vector<FileFault> OutputCache::CloseAllQuietly() {
  std::vector<FileFault> faults;
  while (open_.oldest != kNone) {
    const FileFault fault = Remove(open_.oldest)->CloseQuietly();
    if (fault != FileFault::kNone) faults.push_back(fault);
  }
  entries_.clear();
  return faults;
}

std::size_t KeptOutputFilesUnder(std::size_t open_files) {
  constexpr std::size_t kLeftForTheRest = 16;
  constexpr std::size_t kMost = 4096;
  if (open_files <= kLeftForTheRest) return 0;
  // A quarter of the limit, so that the rest stays free for the program and
  // for what the command processor starts.
  return std::min({open_files / 4, open_files - kLeftForTheRest, kMost});
}

std::size_t KeptOutputFiles() { return KeptOutputFilesUnder(common::RaiseOpenFileLimit(4 * 4096)); }

}  // namespace fixer

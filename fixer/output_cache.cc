#include "fixer/output_cache.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "common/open_file_limit.h"

namespace fixer {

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
  if (share_files_ != kept_ - resting_ + 1) {
    share_files_ = kept_ - resting_ + 1;
    share_ = std::bit_floor(max_buffered_ / share_files_);
  }
  return share_;
}

void OutputCache::Link(Chain& chain, Links Entry::*links, Slot slot) {
  const auto index = static_cast<Index>(slot);
  Links& link = entries_[slot].*links;
  link.newer = kNone;
  link.older = chain.newest;
  if (chain.newest != kNone) (entries_[chain.newest].*links).newer = index;
  chain.newest = index;
  if (chain.oldest == kNone) chain.oldest = index;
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

void OutputCache::NoteLength(Slot slot, std::uint64_t length) {
  if (slot >= entries_.size()) entries_.resize(slot + 1);
  entries_[slot].length = length;
}

void OutputCache::Forget(Slot slot) {
  --kept_;
  if (entries_[slot].resting) {
    entries_[slot].resting = false;
    --resting_;
  }
}

std::unique_ptr<OutputFile> OutputCache::Remove(Slot slot) {
  if (Holds(slot)) {
    Unlink(held_, &Entry::held, slot);
    buffered_ -= entries_[slot].file->buffer_capacity();
  }
  if (entries_[slot].file->is_open()) Unlink(open_, &Entry::open, slot);
  Forget(slot);
  return std::move(entries_[slot].file);
}

void OutputCache::CloseKept(Slot slot, const SourcePlace& where) {
  std::unique_ptr<OutputFile> file = std::move(entries_[slot].file);
  Forget(slot);
  file->Close(where);
  entries_[slot].length = file->length();
}

void OutputCache::ReleaseOldestBuffer(const SourcePlace& where) {
  const Index slot = held_.oldest;
  OutputFile& file = *entries_[slot].file;
  const bool was_open = file.is_open();
  Unlink(held_, &Entry::held, slot);
  buffered_ -= file.buffer_capacity();
  try {
    file.ReleaseBuffer(where);
  } catch (...) {
    // A file whose write-out failed is closed all the same (it is out of
    // the chain of buffers already).
    if (was_open) Unlink(open_, &Entry::open, slot);
    Forget(slot);
    std::unique_ptr<OutputFile> failed = std::move(entries_[slot].file);
    failed->CloseQuietly();
    throw;
  }
  if (was_open) {
    // Left open and unused for a turn of the files kept, it takes no share
    // of the memory until it comes back (a symbol stopping); one used
    // within a turn still does, or with more symbols taking turns than the
    // memory holds the shares would grow and buffers be given back at
    // every record.
    if (static_cast<std::uint32_t>(keeps_ - entries_[slot].kept_at) > kept_) {
      entries_[slot].resting = true;
      ++resting_;
    }
    return;
  }
  // A closed file opened for its lines stays open while the count has
  // room; else it is closed again, and the files kept open stay: with more
  // symbols taking turns than files open, the files that stay open save
  // their openings every round, where files that took turns in the open
  // ones would save none.
  if (file.is_open() && open_.count < max_files_) {
    Link(open_, &Entry::open, slot);
  } else {
    CloseKept(slot, where);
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

void OutputCache::Keep(Slot slot, std::unique_ptr<OutputFile> file, SourcePlace where) {
  if (slot >= entries_.size()) entries_.resize(slot + 1);
  if (file->is_open() && !HasRoomToOpen()) {
    // Opened for a write-out while it was file 2, with no room left among
    // the open files: closed again, its lines kept, so that the files kept
    // open stay.
    if (file->reopens()) {
      try {
        file->CloseKeepingLines(where);
      } catch (...) {
        file->CloseQuietly();
        throw;
      }
    } else if (max_files_ == 0) {
      file->Close(where);
      entries_[slot].length = file->length();
      return;
    }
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
  Entry& entry = entries_[slot];
  if (!file->is_open() && file->buffer_capacity() == 0) {
    // Lines kept for a closed file, none left: nothing to keep.
    entry.length = file->length();
    return;
  }
  entry.file = std::move(file);
  entry.kept_at = ++keeps_;
  ++kept_;
  if (entry.file->is_open()) Link(open_, &Entry::open, slot);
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
  // Keep is enough to follow the symbols that stop. An open file unused as
  // long is closed when the count is full, so that its place goes to a
  // file still in use.
  if (held_.oldest != kNone && held_.oldest != slot && Stale(held_.oldest)) {
    ReleaseOldestBuffer(where);
  }
  if (open_.oldest != kNone && open_.oldest != slot && Stale(open_.oldest) &&
      !Holds(open_.oldest)) {
    const Index oldest = open_.oldest;
    // Whether the count is full is asked before the file leaves it: asked
    // after, a count just full would always have room.
    const bool full = !HasRoomToOpen();
    Unlink(open_, &Entry::open, oldest);
    if (full) {
      CloseKept(oldest, where);
    } else {
      // Left open while the count has room (a symbol pausing costs no
      // opening when it comes back), out of the shares of the memory.
      Link(open_, &Entry::open, oldest);
      if (!entries_[oldest].resting) {
        entries_[oldest].resting = true;
        ++resting_;
      }
    }
  }
  if (open_.count > max_files_) {
    const Index oldest = open_.oldest;
    std::unique_ptr<OutputFile> closed = Remove(oldest);
    closed->Close(where);
    entries_[oldest].length = closed->length();
  }
}

std::vector<ErrorCode> OutputCache::CloseAllQuietly() {
  std::vector<ErrorCode> codes;
  // The open files first, least recently used first, then the lines kept
  // for closed ones.
  while (open_.oldest != kNone) {
    if (const auto code = Remove(open_.oldest)->CloseQuietly()) codes.push_back(*code);
  }
  while (held_.oldest != kNone) {
    if (const auto code = Remove(held_.oldest)->CloseQuietly()) codes.push_back(*code);
  }
  entries_.clear();
  kept_ = 0;
  resting_ = 0;
  return codes;
}

namespace {

constexpr std::size_t kMostKeptOpen = 16384;

}  // namespace

std::size_t KeptOutputFilesUnder(std::size_t open_files) {
  constexpr std::size_t kLeftForTheRest = 16;
  if (open_files <= kLeftForTheRest) return 0;
  // An eighth of the limit, at least 16, stays free for the rest of the
  // program (the kept files are closed before the command processor runs,
  // and every file is opened close-on-exec). A history of tens of
  // thousands of symbols has as many trading on a day: every write-out of
  // a file not kept open costs an opening, a lock and a close, where one
  // of an open file is a single write.
  return std::min(open_files - std::max(kLeftForTheRest, open_files / 8), kMostKeptOpen);
}

std::size_t KeptOutputFiles() {
  return KeptOutputFilesUnder(common::RaiseOpenFileLimit(kMostKeptOpen + kMostKeptOpen / 8));
}

}  // namespace fixer

#pragma once
// Numbers (slots) found by a hash of what they stand for: open addressing
// with linear probing, four bytes a cell and at most half of them taken,
// so that tens of thousands of names or files cost no nodes. The table
// keeps only the slots; what a slot stands for stays with its owner, who
// tells the table how to compare it (`same`) and how to hash it again
// when the table grows (`hash_of`).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace common {

class SlotTable {
 public:
  static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

  // The slot of `hash` for which same(slot) holds; kNone when none.
  template <typename Same>
  std::uint32_t Find(std::uint64_t hash, Same same) const {
    if (cells_.empty()) return kNone;
    return cells_[CellOf(hash, same)];
  }
  // Adds `slot`, which stands for nothing in the table yet; hash_of(s)
  // gives the hash of each slot s already in it, for a larger table.
  template <typename HashOf>
  void Add(std::uint64_t hash, std::uint32_t slot, HashOf hash_of) {
    if (2 * (count_ + 1) > cells_.size()) {
      std::vector<std::uint32_t> old = std::move(cells_);
      bits_ = std::max(bits_ + 1, 4);
      cells_.assign(std::size_t{1} << bits_, kNone);
      for (const std::uint32_t s : old) {
        if (s != kNone) cells_[CellOf(hash_of(s), [](std::uint32_t) { return false; })] = s;
      }
    }
    cells_[CellOf(hash, [](std::uint32_t) { return false; })] = slot;
    ++count_;
  }
  // Puts `slot` in the place of the slot of `hash` for which same(slot)
  // holds, which the table has.
  template <typename Same>
  void Replace(std::uint64_t hash, std::uint32_t slot, Same same) {
    cells_[CellOf(hash, same)] = slot;
  }

 private:
  // The cell of the slot for which same(slot) holds, else the free one
  // where the probe from `hash` ends.
  template <typename Same>
  std::size_t CellOf(std::uint64_t hash, Same same) const {
    const std::size_t mask = cells_.size() - 1;
    std::size_t i = static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15u) >> (64 - bits_));
    while (cells_[i] != kNone && !same(cells_[i])) i = (i + 1) & mask;
    return i;
  }

  std::vector<std::uint32_t> cells_;
  std::size_t count_ = 0;
  int bits_ = 3;
};

}  // namespace common

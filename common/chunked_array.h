#pragma once
// An array that grows in blocks of a fixed number of elements: a split
// keeps one element for each of tens of thousands of symbols, and a
// vector grown by doubling would hold up to twice their memory, and leave
// its old blocks behind in the heap besides. Here the slack is at most
// one block, nothing is moved when the array grows, and references to the
// elements stay valid.

#include <cstddef>
#include <memory>
#include <vector>

namespace common {

template <typename T, std::size_t kBlockBits = 10>
class ChunkedArray {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;

  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
  const T& operator[](std::size_t i) const { return blocks_[i >> kBlockBits][i & (kBlock - 1)]; }
  // Grows to `size` elements, the new ones made by default; never shrinks.
  void GrowTo(std::size_t size) {
    while (blocks_.size() * kBlock < size) blocks_.push_back(std::make_unique<T[]>(kBlock));
    if (size > size_) size_ = size;
  }
  // One more element, made by default; it is returned.
  T& Add() {
    GrowTo(size_ + 1);
    return (*this)[size_ - 1];
  }

 private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace common

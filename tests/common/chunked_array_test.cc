#include "common/chunked_array.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

using common::ChunkedArray;

// Elements go in across several blocks; each keeps its value and its
// place (an element held by reference stays valid while the array grows),
// and GrowTo makes the new ones by default without touching the old.
TEST(ChunkedArrayTest, KeepsEveryElementInPlaceAcrossBlocks) {
  ChunkedArray<std::string, 2> words;  // blocks of 4
  std::string& first = words.Add();
  first = "w0";
  for (std::size_t i = 1; i < 10; ++i) words.Add() = "w" + std::to_string(i);
  EXPECT_EQ(10u, words.size());
  EXPECT_EQ(&first, &words[0]);
  words.GrowTo(13);
  words.GrowTo(5);  // never shrinks
  ASSERT_EQ(13u, words.size());
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ("w" + std::to_string(i), words[i]);
  for (std::size_t i = 10; i < 13; ++i) EXPECT_EQ("", words[i]);
}

}  // namespace

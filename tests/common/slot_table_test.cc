#include "common/slot_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using common::SlotTable;

// Slots stand for the words of a list; the table finds each by its word,
// with a hash that spreads them and with one that sends every word to the
// same cell (every look then walks the probe), through the table's growth.
TEST(SlotTableTest, FindsEverySlotByWhatItStandsForThroughGrowthAndCollisions) {
  const std::function<std::uint64_t(const std::string&)> hashes[] = {
      [](const std::string& word) { return std::hash<std::string>{}(word); },
      [](const std::string&) { return std::uint64_t{42}; },
  };
  for (const auto& hash : hashes) {
    std::vector<std::string> words;
    SlotTable table;
    const auto find = [&](const std::string& word) {
      return table.Find(hash(word), [&](std::uint32_t s) { return words[s] == word; });
    };
    EXPECT_EQ(SlotTable::kNone, find("none"));
    for (int i = 0; i < 600; ++i) {
      words.push_back("W" + std::to_string(i));
      table.Add(hash(words.back()), static_cast<std::uint32_t>(words.size() - 1),
                [&](std::uint32_t s) { return hash(words[s]); });
    }
    for (std::uint32_t s = 0; s < words.size(); ++s) EXPECT_EQ(s, find(words[s])) << words[s];
    for (const char* absent : {"W600", "W", "w1", ""}) EXPECT_EQ(SlotTable::kNone, find(absent));

    // A slot put in another's place stands for the same word; the others
    // stay as they were.
    words.push_back("W17");
    const auto again = static_cast<std::uint32_t>(words.size() - 1);
    table.Replace(hash("W17"), again, [&](std::uint32_t s) { return words[s] == "W17"; });
    EXPECT_EQ(again, find("W17"));
    EXPECT_EQ(16u, find("W16"));
    EXPECT_EQ(18u, find("W18"));
  }
}

}  // namespace

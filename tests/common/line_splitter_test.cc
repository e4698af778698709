#include "common/line_splitter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Splits `input` into lines, handing it over in pieces cut at `cuts`.
std::vector<std::string> SplitLines(std::string_view input, const std::vector<std::size_t>& cuts) {
  common::LineSplitter splitter;
  std::vector<std::string> lines;
  std::size_t from = 0;
  auto drain = [&](bool at_end) {
    while (auto line = splitter.Next(at_end)) lines.push_back(*line);
  };
  for (std::size_t cut : cuts) {
    splitter.Append(input.substr(from, cut - from));
    drain(false);
    from = cut;
  }
  splitter.Append(input.substr(from));
  drain(true);
  return lines;
}

TEST(LineSplitterTest, LineEndsInEveryChunking) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> want;
  } kCases[] = {
      {"CR LF, CR and LF", "one\r\ntwo\rthree\nfour\r\n", {"one", "two", "three", "four"}},
      {"last line without an end", "6\r\n2.5", {"6", "2.5"}},
      {"empty lines are lines", "\r\n\n\r\r\n", {"", "", "", ""}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"any bytes inside", "\x00\x1a\xff\x1b[D\r\n"s, {"\x00\x1a\xff\x1b[D"s}},
      {"nothing", "", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, SplitLines(c.input, {}));
    // The same lines however the reads cut the input, CR LF split included.
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut) {
      SCOPED_TRACE(cut);
      EXPECT_EQ(c.want, SplitLines(c.input, {cut}));
    }
    std::vector<std::size_t> every_byte;
    for (std::size_t cut = 0; cut <= c.input.size(); ++cut) every_byte.push_back(cut);
    EXPECT_EQ(c.want, SplitLines(c.input, every_byte));
  }
}

TEST(LineSplitterTest, LineEndedByCrIsGivenBeforeTheNextByteComes) {
  // An entry typed into a pipe must not wait for the byte after its CR.
  common::LineSplitter splitter;
  splitter.Append("6\r");
  EXPECT_EQ(std::optional<std::string>("6"), splitter.Next(false));
  EXPECT_EQ(std::nullopt, splitter.Next(false));
  splitter.Append("\n7\r\n");
  EXPECT_EQ(std::optional<std::string>("7"), splitter.Next(false));
  EXPECT_EQ(std::nullopt, splitter.Next(true));
}

TEST(LineSplitterTest, LongInputInSmallReadsKeepsEveryLine) {
  // Enough lines for the splitter to drop those it handed out while a long
  // line is still coming in, block by block.
  std::string input;
  std::vector<std::string> want;
  for (int i = 0; i < 20000; ++i) {
    want.push_back("line " + std::to_string(i));
    input += want.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\r" : "\n");
  }
  want.push_back(std::string(300000, 'x'));
  input += want.back() + "\r\n";
  want.push_back("last");
  input += "last";
  for (std::size_t block : {std::size_t{4096}, std::size_t{65536}, std::size_t{4097}}) {
    SCOPED_TRACE(block);
    std::vector<std::size_t> cuts;
    for (std::size_t cut = block; cut < input.size(); cut += block) cuts.push_back(cut);
    EXPECT_EQ(want, SplitLines(input, cuts));
  }
}

}  // namespace

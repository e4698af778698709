// The run's blocks through every shape: one thread, or blocks scanned side
// by side on worker threads and written on this one; blocks of any size,
// reads shorter than a block, block boundaries anywhere. The bytes written
// and the count must be the model's in every case.
#include "quarlen/convert_pipeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/quarlen/csv_cases.h"
#include "tests/support/csv_reference.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/quarlen_runs.h"

namespace quarlen {
namespace {

using quarlen_testing::Converted;
using quarlen_testing::ConvertInShape;
using quarlen_testing::FileBlockSource;
using quarlen_testing::ReferenceConvert;

// Checks, at every report, that the count shown is no more than the lines
// that have reached the output (the pass that meets the end adds one).
class WrittenLinesBoard : public ReportBoard {
 public:
  explicit WrittenLinesBoard(const testing_support::MemoryFile &output) : output_(output) {}
  void Progress(std::uint64_t count) override {
    std::uint64_t lines = 0;
    for (char c : output_.contents()) lines += c == '\n';
    EXPECT_LE(count, lines + 1);
  }
  void Final(std::uint64_t lines) override { final_lines = lines; }
  std::uint64_t final_lines = 0;

 private:
  const testing_support::MemoryFile &output_;
};

// The whole run over `input` with `shape`, each read taking at most `step`
// bytes.
Converted ConvertWith(std::string_view input, RunShape shape, std::size_t step) {
  testing_support::MemoryFile file{std::string(input), step};
  FileBlockSource blocks(file);
  testing_support::MemoryFile output;
  WrittenLinesBoard board(output);
  const RunOutcome outcome = ConvertInShape(blocks, output, board, shape);
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.lines, board.final_lines);
  EXPECT_TRUE(output.closed());
  return {output.contents(), outcome.lines};
}

// A source that hands the input out in the given pieces (none empty, each
// at most a block), the rest in blocks.
class PieceSource : public BlockSource {
 public:
  PieceSource(std::string_view input, std::vector<std::size_t> pieces)
      : input_(input), pieces_(std::move(pieces)) {}
  common::FileResult<std::size_t> Read(std::span<std::byte> buffer) override {
    std::size_t size = std::min(buffer.size(), input_.size() - at_);
    if (next_ < pieces_.size()) size = std::min(size, pieces_[next_++]);
    std::memcpy(buffer.data(), input_.data() + at_, size);
    at_ += size;
    return {size, common::FileFault::kNone};
  }
  common::FileFault Close() override { return common::FileFault::kNone; }

 private:
  std::string_view input_;
  std::vector<std::size_t> pieces_;
  std::size_t at_ = 0;
  std::size_t next_ = 0;
};

Converted ConvertInPieces(std::string_view input, unsigned threads,
                          std::vector<std::size_t> pieces) {
  PieceSource source(input, std::move(pieces));
  testing_support::MemoryFile output;
  WrittenLinesBoard board(output);
  const RunOutcome outcome = ConvertInShape(source, output, board, {threads, 256});
  EXPECT_TRUE(outcome.ok());
  return {output.contents(), outcome.lines};
}

// One, two and many threads: the scans side by side and the writing.
constexpr unsigned kThreadCounts[] = {1, 2, 3, kMaxRunThreads};

// Each case behind records that leave every entry state at the block
// boundary (a quote open, a record open, a line end just read), the
// boundary at every position: the block after it starts in the head of a
// record, in its body or behind it.
TEST(ConvertPipelineTest, EveryCaseBehindEveryEntryStateAtEveryBoundary) {
  // A quote before an empty line stays open into the next record.
  const std::string_view kLeads[] = {"", "a,b\r\n", "\"x,", "x,y", "\"\r\n", "\r\n\r\n"};
  for (const auto &c : quarlen_testing::CsvCases()) {
    for (std::string_view lead : kLeads) {
      const std::string input = std::string(lead) + std::string(c.in) + "z,\"w\r\nq\r\n";
      SCOPED_TRACE(testing::PrintToString(input));
      const Converted want = ReferenceConvert(input);
      for (unsigned threads : kThreadCounts) {
        for (std::size_t cut = 1; cut <= input.size(); ++cut) {
          SCOPED_TRACE(testing::Message() << threads << " threads, cut at " << cut);
          ASSERT_EQ(want, ConvertInPieces(input, threads, {cut}));
          ASSERT_EQ(want, ConvertInPieces(input, threads, {cut, 1, 2, 1}));
        }
      }
    }
  }
}

TEST(ConvertPipelineTest, EveryCaseInEveryBlockSizeAndThreadCount) {
  for (const auto &c : quarlen_testing::CsvCases()) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
    const Converted want{std::string(c.out), c.lines};
    for (unsigned threads = 1; threads <= kMaxRunThreads; ++threads) {
      for (std::size_t block = 1; block <= c.in.size() + 1; ++block) {
        SCOPED_TRACE(testing::Message() << threads << " threads, blocks of " << block);
        ASSERT_EQ(want, ConvertWith(c.in, {threads, block}, block));
        // Reads shorter than the block: the block ends where a read does.
        ASSERT_EQ(want, ConvertWith(c.in, {threads, block + 2}, block));
      }
    }
  }
}

TEST(ConvertPipelineTest, AgreesWithTheModelInRandomShapes) {
  std::mt19937 rng(20261225);
  for (int round = 0; round < 2400; ++round) {
    const std::string input = quarlen_testing::RandomCsvInput(rng, round);
    const RunShape shape{1 + static_cast<unsigned>(rng() % kMaxRunThreads), 1 + rng() % 700};
    const std::size_t step = 1 + rng() % (shape.block_size + 50);
    SCOPED_TRACE(testing::Message()
                 << "round " << round << ", " << shape.threads << " threads, blocks of "
                 << shape.block_size << ", reads of " << step);
    ASSERT_EQ(ReferenceConvert(input), ConvertWith(input, shape, step));
  }
}

// The blocks wrap round the buffers many times over, a record spanning
// several of them.
TEST(ConvertPipelineTest, ManyBlocksThroughTheBuffers) {
  std::string input;
  for (int i = 0; input.size() < 200000; ++i) {
    input += "\"q" + std::string(static_cast<std::size_t>(i * 37 % 3001), ',') + "\",x" +
             std::to_string(i) + (i % 5 == 0 ? "\n" : "\r\n");
  }
  const Converted want = ReferenceConvert(input);
  for (unsigned threads : kThreadCounts) {
    for (std::size_t block : {std::size_t{61}, std::size_t{4096}, kReadSize}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, blocks of " << block);
      EXPECT_EQ(want, ConvertWith(input, {threads, block}, block));
    }
  }
}

// A read that fails beyond the SUB is a read ahead of the data's end: the
// run ends well, as with one thread, where that read is never made.
TEST(ConvertPipelineTest, AReadFailingAfterTheSubIsNoFailure) {
  const std::string input = "a,b\r\nc\x1a" + std::string(5000, 'x');
  for (unsigned threads = 1; threads <= kMaxRunThreads; ++threads) {
    SCOPED_TRACE(threads);
    testing_support::FakeFileSystem fs;
    fs.SetFile("in.csv", input);
    fs.FailReadsAfter("in.csv", 100, common::FileFault::kIoError);
    auto in = fs.Open("in.csv", common::OpenMode::kRead);
    testing_support::MemoryFile output;
    WrittenLinesBoard board(output);
    FileBlockSource blocks(*in.value);
    const RunOutcome outcome = ConvertInShape(blocks, output, board, {threads, 50});
    EXPECT_TRUE(outcome.ok());
    EXPECT_EQ("a\tb\r\nc\r\n", output.contents());
  }
}

TEST(RunThreadsTest, AThreadPerCoreOnlyForAnOrdinaryFile) {
  const struct {
    bool ordinary;
    unsigned cores;
    unsigned want;
  } kCases[] = {{true, 1, 1},  {true, 2, 2},  {true, 3, 3}, {true, 64, kMaxRunThreads},
                {false, 1, 1}, {false, 8, 1}, {true, 0, 1}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::Message() << c.ordinary << " " << c.cores);
    EXPECT_EQ(c.want, RunThreads(c.ordinary, c.cores));
  }
}

}  // namespace
}  // namespace quarlen

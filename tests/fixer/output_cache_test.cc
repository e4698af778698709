#include "fixer/output_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixer/error.h"
#include "tests/support/fake_file_system.h"

namespace fixer {
namespace {

using common::FileFault;
using common::OpenMode;
using testing_support::FakeFileSystem;

std::unique_ptr<OutputFile> Created(FakeFileSystem& fs, std::string_view name,
                                    std::string_view line) {
  auto opened = fs.Open(name, OpenMode::kCreate);
  EXPECT_TRUE(opened.ok());
  auto file = std::make_unique<OutputFile>(std::move(opened.value));
  file->Write(line);
  return file;
}

TEST(OutputCacheTest, KeptFilesHoldTheirLinesUntilClosed) {
  FakeFileSystem fs;
  OutputCache cache(/*max_files=*/8, /*max_buffered=*/1 << 20);
  cache.Keep(0, Created(fs, "A.ASC", "a\r\n"));
  cache.Keep(1, Created(fs, "B.ASC", "b\r\n"));
  EXPECT_EQ(fs.Contents("A.ASC"), "");
  EXPECT_EQ(cache.Take(2), nullptr);
  std::unique_ptr<OutputFile> a = cache.Take(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(cache.Take(0), nullptr) << "taken out once";
  a->Write("aa\r\n");
  cache.Keep(0, std::move(a));
  EXPECT_EQ(cache.open_files(), 2u);
  EXPECT_TRUE(cache.CloseAllQuietly().empty());
  EXPECT_EQ(fs.Contents("A.ASC"), "a\r\naa\r\n");
  EXPECT_EQ(fs.Contents("B.ASC"), "b\r\n");
  EXPECT_EQ(fs.open_files(), 0);
}

// A file put back with a buffer beyond its share of the memory is written
// out and keeps no buffer; beyond the number of files, the least recently
// used is closed.
TEST(OutputCacheTest, BoundedByMemoryAndByFiles) {
  FakeFileSystem fs;
  OutputCache cache(/*max_files=*/2, /*max_buffered=*/2 * kFirstOutputBufferSize);
  cache.Keep(0, Created(fs, "A.ASC", "a\r\n"));
  EXPECT_EQ(fs.Contents("A.ASC"), "") << "within its share";
  const std::string long_line = std::string(kFirstOutputBufferSize, 'b') + "\r\n";
  cache.Keep(1, Created(fs, "B.ASC", long_line));
  EXPECT_EQ(fs.Contents("B.ASC"), long_line) << "written out while open";
  EXPECT_EQ(fs.open_files(), 2);
  cache.Take(0)->Close();  // A was taken out: B is now the oldest kept
  cache.Keep(2, Created(fs, "C.ASC", "c\r\n"));
  cache.Keep(3, Created(fs, "D.ASC", "d\r\n"));
  EXPECT_EQ(cache.Take(1), nullptr) << "least recently used, closed";
  EXPECT_EQ(cache.open_files(), 2u);
  EXPECT_EQ(fs.open_files(), 2);
  EXPECT_TRUE(cache.CloseAllQuietly().empty());
  EXPECT_EQ(fs.Contents("C.ASC"), "c\r\n");
  EXPECT_EQ(fs.Contents("D.ASC"), "d\r\n");
  EXPECT_EQ(fs.Contents("B.ASC"), long_line);
}

// A file taken out again writes out what passes its share while it is
// file 2, in whole lines, so its buffer stays within the share and it is
// put back without a write-out of its own.
TEST(OutputCacheTest, AFileTakenOutStaysWithinItsShare) {
  FakeFileSystem fs;
  const std::size_t share = 3 * kFirstOutputBufferSize;
  OutputCache cache(/*max_files=*/8, /*max_buffered=*/2 * share);
  cache.Keep(0, Created(fs, "A.ASC", "a\r\n"));
  cache.Keep(1, Created(fs, "B.ASC", "b\r\n"));
  std::unique_ptr<OutputFile> b = cache.Take(1);
  EXPECT_EQ(b->buffer_capacity(), share) << "the share at once, not in steps";
  const std::string line = std::string(98, 'b') + "\r\n";
  std::string written = "b\r\n";
  for (int i = 0; i < 100; ++i) {
    b->Write(line);
    written += line;
    ASSERT_LE(b->buffer_capacity(), share) << "line " << i;
  }
  const std::string reached = *fs.Contents("B.ASC");
  EXPECT_GT(reached.size(), 0u) << "written out at the share";
  EXPECT_LE(written.size() - reached.size(), share);
  EXPECT_EQ(reached, written.substr(0, reached.size()));
  EXPECT_EQ(reached.back(), '\n') << "whole lines";
  cache.Keep(1, std::move(b));
  EXPECT_EQ(fs.Contents("B.ASC"), reached) << "put back within its share";
  EXPECT_TRUE(cache.CloseAllQuietly().empty());
  EXPECT_EQ(fs.Contents("B.ASC"), written);
}

TEST(OutputCacheTest, AFailedCloseOfTheOldestRaisesAndClosesIt) {
  FakeFileSystem fs;
  fs.FailClose("A.ASC", FileFault::kIoError);
  OutputCache cache(/*max_files=*/1, /*max_buffered=*/1 << 20);
  cache.Keep(0, Created(fs, "A.ASC", "a\r\n"));
  try {
    cache.Keep(1, Created(fs, "B.ASC", "b\r\n"));
    ADD_FAILURE() << "no fault raised";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.code(), ErrorCode::kDeviceIoError);
  }
  EXPECT_EQ(fs.Contents("A.ASC"), "a\r\n");
  EXPECT_EQ(fs.open_files(), 1);
  // The report's closing still finds B.
  EXPECT_TRUE(cache.CloseAllQuietly().empty());
  EXPECT_EQ(fs.Contents("B.ASC"), "b\r\n");
  EXPECT_EQ(fs.open_files(), 0);
}

TEST(OutputCacheTest, AFailedWriteOutOfAFilePutBackRaisesAndClosesIt) {
  FakeFileSystem fs;
  fs.FailWritesAfter("A.ASC", 0, FileFault::kNoSpace);
  OutputCache cache(/*max_files=*/4, /*max_buffered=*/0);
  EXPECT_THROW(cache.Keep(0, Created(fs, "A.ASC", "a\r\n")), FatalError);
  EXPECT_EQ(fs.open_files(), 0);
  EXPECT_EQ(cache.open_files(), 0u);
}

}  // namespace
}  // namespace fixer

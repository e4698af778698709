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

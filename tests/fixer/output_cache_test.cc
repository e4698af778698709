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

// A file put back with a buffer beyond twice its share of the memory is
// written out and keeps no buffer; beyond the number of files, the least recently
// used is closed.
TEST(OutputCacheTest, BoundedByMemoryAndByFiles) {
  FakeFileSystem fs;
  OutputCache cache(/*max_files=*/2, /*max_buffered=*/2 * kFirstOutputBufferSize);
  cache.Keep(0, Created(fs, "A.ASC", "a\r\n"));
  EXPECT_EQ(fs.Contents("A.ASC"), "") << "within its share";
  const std::string long_line = std::string(2 * kFirstOutputBufferSize, 'b') + "\r\n";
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
  const std::size_t share = 4 * kFirstOutputBufferSize;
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

// A file whose writes are counted, over a file of the fake.
class CountedFile : public common::File {
 public:
  CountedFile(std::unique_ptr<common::File> file, int& writes)
      : file_(std::move(file)), writes_(writes) {}
  common::FileResult<std::size_t> Read(std::span<std::byte> buffer) override {
    return file_->Read(buffer);
  }
  FileFault Write(std::span<const std::byte> bytes) override {
    ++writes_;
    return file_->Write(bytes);
  }
  common::FileResult<std::uint64_t> Size() override { return file_->Size(); }
  FileFault Seek(std::uint64_t offset) override { return file_->Seek(offset); }
  FileFault Truncate(std::uint64_t length) override { return file_->Truncate(length); }
  FileFault Close() override { return file_->Close(); }

 private:
  std::unique_ptr<common::File> file_;
  int& writes_;
};

// Files that take turns, as a download sorted by date has them, where the
// symbols listed first stop (delisted) after some days and the others go
// on: the files that go on get the memory that the stopped ones held, so
// that they are written out once in many lines, not at every turn. Each
// turn keeps the memory bound.
TEST(OutputCacheTest, FilesThatStopGiveTheirMemoryToThoseThatGoOn) {
  FakeFileSystem fs;
  const std::size_t kBudget = 128 * kFirstOutputBufferSize;
  OutputCache cache(/*max_files=*/1000, kBudget);
  constexpr int kFiles = 200;
  constexpr int kGoingOn = 50;
  int writes = 0;          // of the files that go on
  int stopped_writes = 0;  // of those that stop
  const std::string line = std::string(48, 'x') + "\r\n";
  std::string want[kFiles];
  auto turn = [&](int file) {
    std::unique_ptr<OutputFile> out = cache.Take(file);
    if (out == nullptr) {
      auto opened = fs.Open("F" + std::to_string(file) + ".ASC", OpenMode::kCreate);
      out = std::make_unique<OutputFile>(std::make_unique<CountedFile>(
          std::move(opened.value), file < kFiles - kGoingOn ? stopped_writes : writes));
      out->LimitBuffer(cache.Share());
    }
    out->Write(line);
    want[file] += line;
    cache.Keep(file, std::move(out));
    ASSERT_LE(cache.buffered(), kBudget);
  };
  for (int day = 0; day < 20; ++day) {
    for (int file = 0; file < kFiles; ++file) turn(file);
  }
  writes = 0;
  stopped_writes = 0;
  constexpr int kDays = 100;
  for (int day = 0; day < kDays; ++day) {
    for (int file = kFiles - kGoingOn; file < kFiles; ++file) turn(file);
  }
  // 5,000 lines of 50 bytes in 128 KiB over 50 files: a write-out for
  // some 40 lines (it was one for every line).
  EXPECT_LE(writes, kDays * kGoingOn / 20) << "write-outs for " << kDays * kGoingOn << " lines";
  // A file that stopped has its last lines written out once.
  EXPECT_LE(stopped_writes, kFiles - kGoingOn);
  EXPECT_TRUE(cache.CloseAllQuietly().empty());
  for (int file = 0; file < kFiles; ++file) {
    EXPECT_EQ(fs.Contents("F" + std::to_string(file) + ".ASC"), want[file]) << file;
  }
}

// An open file unused while the others took their turns (a symbol that
// stopped) gives its place up when the count of open files is full, also
// when it is exactly full, so that a file still in use can stay open.
TEST(OutputCacheTest, AStoppedFileIsClosedWhenTheOpenFilesAreFull) {
  FakeFileSystem fs;
  OutputCache cache(/*max_files=*/2, /*max_buffered=*/1 << 20);
  cache.Keep(0, Created(fs, "A.ASC", "a\r\n"));
  std::string b_lines = "b\r\n";
  cache.Keep(1, Created(fs, "B.ASC", b_lines));
  for (int turn = 0; turn < 10; ++turn) {
    std::unique_ptr<OutputFile> b = cache.Take(1);
    b->Write("b\r\n");
    b_lines += "b\r\n";
    cache.Keep(1, std::move(b));
  }
  EXPECT_EQ(fs.Contents("A.ASC"), "a\r\n") << "written out when it stopped";
  EXPECT_EQ(fs.open_files(), 1) << "A closed, B open";
  EXPECT_EQ(cache.Take(0), nullptr);
  EXPECT_TRUE(cache.CloseAllQuietly().empty());
  EXPECT_EQ(fs.Contents("B.ASC"), b_lines);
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

// A buffer written out to make room: a failure raises and closes that
// file; the file being kept stays.
TEST(OutputCacheTest, AFailedWriteOutToMakeRoomRaisesAndClosesThatFile) {
  FakeFileSystem fs;
  fs.FailWritesAfter("A.ASC", 0, FileFault::kNoSpace);
  OutputCache cache(/*max_files=*/8, /*max_buffered=*/4 * kFirstOutputBufferSize);
  cache.Keep(0, Created(fs, "A.ASC", "a\r\n"));
  // Taken out alone, A takes all the memory; B then needs room.
  cache.Keep(0, cache.Take(0));
  EXPECT_EQ(cache.buffered(), 4 * kFirstOutputBufferSize);
  try {
    cache.Keep(1, Created(fs, "B.ASC", "b\r\n"));
    ADD_FAILURE() << "no fault raised";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.code(), ErrorCode::kDiskFull);
  }
  EXPECT_EQ(cache.Take(0), nullptr) << "closed";
  EXPECT_EQ(fs.open_files(), 1);
  EXPECT_TRUE(cache.CloseAllQuietly().empty());
  EXPECT_EQ(fs.open_files(), 0);
  EXPECT_EQ(fs.Contents("A.ASC"), "");
  EXPECT_EQ(fs.Contents("B.ASC"), "b\r\n");
}

// No file may be kept (a low limit of open files): each file put back is
// written out and closed, and the split goes on by opening it again.
TEST(OutputCacheTest, NoFilesKeptClosesEachFilePutBack) {
  FakeFileSystem fs;
  OutputCache cache(/*max_files=*/0, /*max_buffered=*/1 << 20);
  cache.Keep(0, Created(fs, "A.ASC", "a\r\n"));
  EXPECT_EQ(fs.Contents("A.ASC"), "a\r\n");
  EXPECT_EQ(fs.open_files(), 0);
  EXPECT_EQ(cache.Take(0), nullptr);
}

TEST(OutputCacheTest, KeptFilesUnderTheOpenFileLimit) {
  const struct {
    std::size_t limit;
    std::size_t kept;
  } kCases[] = {{8, 0},      {16, 0},        {17, 1},        {20, 4},        {64, 48},
                {1024, 896}, {16384, 14336}, {18432, 16128}, {20000, 16384}, {1 << 20, 16384}};
  for (const auto& c : kCases) {
    EXPECT_EQ(KeptOutputFilesUnder(c.limit), c.kept) << "limit " << c.limit;
  }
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

// Faults with nothing lost. Every disk failure that the symbol split and the
// bond price fix can meet is injected at the first record, in the middle of
// a long run (after several buffer write-outs) and while closing; the run
// then ends through the fatal report, as main ends it. Afterwards the report
// names the failure, no file is left open, every symbol file holds whole
// lines only (a prefix of what a clean run writes, cut at a line end) with
// every line whose write-out completed, and the bond prices are complete in
// "tr.asc" or in "tr1.asc" at every point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "fixer/bond_fix.h"
#include "fixer/context.h"
#include "fixer/error.h"
#include "fixer/output_cache.h"
#include "fixer/symbol_split.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/fixer_rig.h"
#include "tests/support/recording_file_system.h"

namespace fixer {
namespace {

using common::FileFault;
using common::FoldNameCase;
using common::OpenMode;
using testing_support::ContextRig;
using testing_support::FakeFileSystem;
using testing_support::RecordingFileSystem;

constexpr std::string_view kCrLf = "\r\n";

// The messages a fault gives in each kind of operation, as the disk
// failure table and the split's and the bond fix's tables have them;
// nullptr where the fault cannot arise in that operation.
struct FaultRow {
  FileFault fault;
  const char* name;
  const char* open_read;
  const char* create;
  const char* append;
  const char* read;
  const char* write;  // a write-out, and a close that reports the fault
  const char* remove;
};

constexpr const char* kAccess = "Path/File access error";
constexpr const char* kDenied = "Permission denied";
constexpr const char* kTooMany = "Too many files";
constexpr const char* kIo = "Device I/O error";
constexpr const char* kNotReady = "Disk not ready";
constexpr const char* kMedia = "Disk-media error";
constexpr const char* kNoDevice = "Device unavailable";
constexpr const char* kDeviceFault = "Device fault";
constexpr const char* kNoMemory = "Out of memory";
constexpr const char* kNotFound = "File not found";
constexpr const char* kPathNotFound = "Path not found";

constexpr FaultRow kFaults[] = {
    // No room: a new directory entry is "Too many files", a write that
    // the disk completes only in part is "Disk full".
    {FileFault::kNoSpace, "no space", nullptr, kTooMany, kTooMany, nullptr, "Disk full", nullptr},
    {FileFault::kAccessDenied, "access denied", kAccess, kAccess, kAccess, kAccess, kAccess,
     kAccess},
    {FileFault::kLocked, "locked", kDenied, kDenied, kDenied, kDenied, kDenied, kDenied},
    {FileFault::kWriteProtected, "write-protected", nullptr, kDenied, kDenied, nullptr, kDenied,
     kDenied},
    {FileFault::kIoError, "I/O error", kIo, kIo, kIo, kIo, kIo, kIo},
    {FileFault::kWriteFault, "write fault", nullptr, kDeviceFault, kDeviceFault, nullptr,
     kDeviceFault, kDeviceFault},
    {FileFault::kNotReady, "not ready", kNotReady, kNotReady, kNotReady, kNotReady, kNotReady,
     kNotReady},
    {FileFault::kMediaError, "media error", kMedia, kMedia, kMedia, kMedia, kMedia, kMedia},
    {FileFault::kNoDevice, "no device", kNoDevice, kNoDevice, kNoDevice, kNoDevice, kNoDevice,
     kNoDevice},
    // No free handle: the appending open reports it as an access error.
    {FileFault::kTooManyOpen, "too many open", kTooMany, kTooMany, kAccess, nullptr, nullptr,
     nullptr},
    {FileFault::kDirectoryFull, "directory full", nullptr, kTooMany, kTooMany, nullptr, nullptr,
     nullptr},
    {FileFault::kNoMemory, "no memory", kNoMemory, kNoMemory, kNoMemory, nullptr, nullptr, nullptr},
    {FileFault::kPathNotFound, "path not found", kPathNotFound, kPathNotFound, kPathNotFound,
     nullptr, nullptr, nullptr},
    {FileFault::kNotFound, "not found", kNotFound, nullptr, nullptr, nullptr, nullptr, kNotFound},
};

enum class Op { kOpenRead, kCreate, kAppend, kRead, kWrite, kClose, kRemove };

const char* MessageFor(const FaultRow& row, Op op) {
  switch (op) {
    case Op::kOpenRead: return row.open_read;
    case Op::kCreate: return row.create;
    case Op::kAppend: return row.append;
    case Op::kRead: return row.read;
    case Op::kWrite:
    case Op::kClose: return row.write;
    case Op::kRemove: return row.remove;
  }
  return nullptr;
}

// Where a fault is injected. For an open, a close or a remove: the file.
// For a read: the byte offset of the file from which reads fail (the end
// of the file: the read that would find the end). For a write: the first,
// middle or last write-out (of `file`, or of all files when it is empty).
enum class Point { kFirst, kMiddle, kLast };

struct Site {
  const char* what;
  Op op;
  std::string file;
  Point point = Point::kFirst;
  std::uint64_t offset = 0;  // reads
                             // For the sites that lose no line handed to a file (all but the
  // write-outs): the number of records whose lines must all be in their
  // files.
  std::optional<std::size_t> records_kept;
  // The run keeps no file open between records: a file met again waits
  // with its lines closed, and is opened again when they are written out.
  bool none_kept_open = false;
};

// One failing run: the site, the fault, and the outcome.
struct Injection {
  const Site* site;
  const FaultRow* row;
  const char* message;
};

std::vector<Injection> Injections(const std::vector<Site>& sites) {
  std::vector<Injection> all;
  for (const Site& site : sites) {
    for (const FaultRow& row : kFaults) {
      if (const char* message = MessageFor(row, site.op)) {
        all.push_back({&site, &row, message});
      }
    }
  }
  return all;
}

// The report of one failure, with standard output redirected: a line
// break, the message and the location, a line break; nothing else.
void ExpectReport(const std::string& bytes, std::string_view message) {
  const std::regex form("\r\n" + std::string(message) +
                        " in module FIXER    at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  EXPECT_TRUE(std::regex_match(bytes, form)) << bytes;
}

// Arms the fault of `injection` on the fake (or on the recorder, for a
// write), given the write-outs of a clean run.
void Arm(const Injection& injection, FakeFileSystem& fake, RecordingFileSystem& recorder,
         const RecordingFileSystem& clean) {
  const Site& site = *injection.site;
  const FileFault fault = injection.row->fault;
  switch (site.op) {
    case Op::kOpenRead: fake.FailOpen(site.file, OpenMode::kRead, fault); break;
    case Op::kCreate: fake.FailOpen(site.file, OpenMode::kCreate, fault); break;
    case Op::kAppend: fake.FailOpen(site.file, OpenMode::kReadWrite, fault); break;
    case Op::kRead: fake.FailReadsAfter(site.file, site.offset, fault); break;
    case Op::kClose: fake.FailClose(site.file, fault); break;
    case Op::kRemove: fake.FailRemove(site.file, fault); break;
    case Op::kWrite: {
      const std::vector<std::size_t> indexes = clean.IndexesOf(site.file);
      ASSERT_GE(indexes.size(), 3u) << "too few write-outs for first, middle and last";
      const std::size_t at = site.point == Point::kFirst    ? indexes.front()
                             : site.point == Point::kMiddle ? indexes[indexes.size() / 2]
                                                            : indexes.back();
      recorder.FailWritesFrom(at, fault, fault == FileFault::kNoSpace);
      break;
    }
  }
}

// Large files compared without printing them: where they first differ.
::testing::AssertionResult SameBytes(const std::optional<std::string>& want,
                                     const std::optional<std::string>& got) {
  if (want == got) return ::testing::AssertionSuccess();
  if (!want || !got) {
    return ::testing::AssertionFailure()
           << (want ? "the file is missing" : "the file exists, and should not");
  }
  std::size_t at = 0;
  while (at < want->size() && at < got->size() && (*want)[at] == (*got)[at]) ++at;
  const std::size_t from = at > 30 ? at - 30 : 0;
  return ::testing::AssertionFailure()
         << want->size() << " bytes expected, " << got->size() << " found; they differ at " << at
         << ": expected ..." << ::testing::PrintToString(want->substr(from, 60)) << ", found ..."
         << ::testing::PrintToString(got->substr(from, 60));
}

// What a file may hold after a failure: exactly what it held before (the
// failure came before it was touched), or `kept` (what an opening keeps of
// it) followed by the bytes of its completed write-outs, a prefix of `full`
// (what a clean run leaves) ending at a line end. After a short write the
// start of the failed write-out may follow too (`short_write`), and unless
// `torn_tail` it must end at a line end as well.
struct Outcome {
  bool short_write = false;
  bool torn_tail = false;
};

void ExpectWholeLines(std::string_view name, const std::optional<std::string>& now,
                      const std::optional<std::string>& before, std::string_view kept,
                      std::string_view full, const std::string& completed, Outcome outcome) {
  SCOPED_TRACE(name);
  if (now == before) return;
  ASSERT_TRUE(now.has_value()) << "file removed";
  const std::string& bytes = *now;
  const std::string written = std::string(kept) + completed;
  ASSERT_EQ(0u, bytes.rfind(written, 0)) << "lost the bytes of completed write-outs";
  ASSERT_TRUE(full.starts_with(bytes)) << "not what a clean run writes";
  if (!outcome.short_write) {
    EXPECT_EQ(written.size(), bytes.size()) << "bytes of a failed write-out on disk";
  }
  if (bytes.size() > kept.size() && !outcome.torn_tail) {
    EXPECT_TRUE(bytes.ends_with(kCrLf))
        << "a line cut off: ..."
        << bytes.substr(bytes.size() - std::min<std::size_t>(40, bytes.size()));
  }
}

// The fake, and the recording file system over it that the rig's context
// uses, held ahead of the rig.
struct RecordedFiles {
  FakeFileSystem fake;
  RecordingFileSystem recorder{fake};
};

// The rig over the recorder, the console's output redirected.
struct RecordedRig : RecordedFiles, ContextRig {
  RecordedRig() : ContextRig(recorder) { console.set_output_redirected(true); }

  // Runs `action` to its failure and ends the run through the report.
  // Returns the report's bytes.
  std::string RunToReport(void (*action)(Context&)) {
    if (!ContextRig::RunToReport(action)) {
      ADD_FAILURE() << "the run did not fail";
      return {};
    }
    return console.standard_output();
  }
};

// ---------------------------------------------------------------------------
// The symbol split.

// 5,000 records in runs of symbols; AAA comes back after others. With lines
// of 57 bytes the first two runs each fill the 64 KiB buffer once before
// they are closed, so a run has seven write-outs.
struct Run {
  const char* symbol;
  int count;
};
constexpr Run kRuns[] = {{"AAA", 1500}, {"BBB", 1500}, {"CCC", 10}, {"AAA", 1000}, {"DDD", 990}};
constexpr const char* kSymbolFiles[] = {"AAA.ASC", "BBB.ASC", "CCC.ASC", "DDD.ASC"};

struct SplitRecord {
  std::string file;  // its symbol file
  std::string text;  // its download line
  std::string line;  // its symbol file line
};

// Record i holds the columns 1000000 + 7i to 1000000 + 7i + 6: seven
// digits each, written back unchanged.
std::vector<SplitRecord> SplitRecords() {
  std::vector<SplitRecord> records;
  int i = 0;
  for (const Run& run : kRuns) {
    for (int k = 0; k < run.count; ++k, ++i) {
      const int n = 1000000 + 7 * i;
      SplitRecord r;
      r.file = std::string(run.symbol) + ".ASC";
      r.text = "\"" + std::string(run.symbol) + "\"";
      for (int c = 0; c < 7; ++c) r.text += "," + std::to_string(n + c);
      r.text += kCrLf;
      for (int c : {0, 5, 2, 3, 4, 1, 6}) {
        if (!r.line.empty()) r.line += ",";
        r.line += std::to_string(n + c);
      }
      r.line += kCrLf;
      records.push_back(r);
    }
  }
  return records;
}

std::string DownloadFile(const std::vector<SplitRecord>& records) {
  std::string bytes;
  for (const SplitRecord& r : records) bytes += r.text;
  return bytes;
}

// The record index at which the run of `symbol` number `nth` (from 0) starts.
std::size_t RunStart(std::string_view symbol, int nth) {
  std::size_t start = 0;
  for (const Run& run : kRuns) {
    if (run.symbol == symbol && nth-- == 0) return start;
    start += static_cast<std::size_t>(run.count);
  }
  ADD_FAILURE() << "no such run";
  return 0;
}

// The number of records whose text lies wholly before `offset`.
std::size_t RecordsBefore(const std::vector<SplitRecord>& records, std::uint64_t offset) {
  std::uint64_t end = 0;
  std::size_t count = 0;
  for (const SplitRecord& r : records) {
    end += r.text.size();
    if (end > offset) break;
    ++count;
  }
  return count;
}

// Old symbol files for UpdateFiles: one ends in a line, one in the byte 26
// mark, one inside a line; DDD.ASC does not exist.
const std::map<std::string, std::string>& OldSymbolFiles() {
  static const std::map<std::string, std::string> files = {
      {"AAA.ASC", "1,2,3,4,5,6,7\r\n"},
      {"BBB.ASC", "8,9,10,11,12,13,14\r\n\x1a"},
      {"CCC.ASC", "15,16,17,18,19,20,21"},
  };
  return files;
}

// What opening a symbol file for appending keeps of it, and what goes
// before its first new line.
std::string KeptOnAppend(const std::string& name) {
  if (name == "BBB.ASC") return "8,9,10,11,12,13,14\r\n";
  if (name == "CCC.ASC") return "15,16,17,18,19,20,21";
  auto it = OldSymbolFiles().find(name);
  return it == OldSymbolFiles().end() ? "" : it->second;
}
std::string StartOfNewData(const std::string& name) { return name == "CCC.ASC" ? "\r\n" : ""; }

enum class Split { kCreate, kUpdate };

// The symbol files after the first `count` records, all written out.
std::map<std::string, std::optional<std::string>> SplitFilesAfter(
    Split split, const std::vector<SplitRecord>& records, std::size_t count) {
  std::map<std::string, std::optional<std::string>> files;
  for (const char* name : kSymbolFiles) {
    auto old = OldSymbolFiles().find(name);
    files[name] = split == Split::kUpdate && old != OldSymbolFiles().end()
                      ? std::optional<std::string>(old->second)
                      : std::nullopt;
  }
  std::map<std::string, bool> opened;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& name = records[i].file;
    if (!opened[name]) {
      opened[name] = true;
      files[name] = split == Split::kUpdate ? KeptOnAppend(name) + StartOfNewData(name) : "";
    }
    *files[name] += records[i].line;
  }
  return files;
}

struct SplitRig : RecordedRig {
  SplitRig(Split split_in, const std::vector<SplitRecord>& records) : split(split_in) {
    fake.SetFile("data.out", DownloadFile(records));
    if (split == Split::kUpdate) {
      for (const auto& [name, bytes] : OldSymbolFiles()) fake.SetFile(name, bytes);
    }
  }
  void (*action() const)(Context&) { return split == Split::kCreate ? CreateFiles : UpdateFiles; }

  Split split;
};

std::vector<Site> SplitSites(Split split, const std::vector<SplitRecord>& records) {
  const Op open = split == Split::kCreate ? Op::kCreate : Op::kAppend;
  const std::uint64_t size = DownloadFile(records).size();
  const std::uint64_t middle = 2 * 65536;
  std::vector<Site> sites = {
      {"open of data.out", Op::kOpenRead, "data.out", Point::kFirst, 0, 0},
      {"open of the first symbol file", open, "AAA.ASC", Point::kFirst, 0, 0},
      {"open of a symbol file in the middle", open, "CCC.ASC", Point::kMiddle, 0,
       RunStart("CCC", 0)},
      {"open of the last symbol file", open, "DDD.ASC", Point::kLast, 0, RunStart("DDD", 0)},
      {"read of the first block", Op::kRead, "data.out", Point::kFirst, 0, 0},
      {"read in the middle", Op::kRead, "data.out", Point::kMiddle, middle,
       RecordsBefore(records, middle)},
      {"read at the end", Op::kRead, "data.out", Point::kLast, size, records.size()},
      {"first write-out", Op::kWrite, "", Point::kFirst, 0, std::nullopt},
      {"write-out in the middle", Op::kWrite, "", Point::kMiddle, 0, std::nullopt},
      {"last write-out, while closing", Op::kWrite, "", Point::kLast, 0, std::nullopt},
      // A close that fails after its write-out: the lines are on disk.
      {"close of the first symbol file", Op::kClose, "AAA.ASC", Point::kFirst, 0,
       RunStart("BBB", 0)},
      {"close of a symbol file in the middle", Op::kClose, "CCC.ASC", Point::kMiddle, 0,
       RunStart("AAA", 1)},
      {"close of the last symbol file", Op::kClose, "DDD.ASC", Point::kLast, 0, records.size()},
  };
  // A file met before whose lines waited while it was closed: its opening
  // fails at their write-out, which loses them, as a failed write-out does.
  sites.push_back({"reopening of a closed file for its kept lines", Op::kAppend, "AAA.ASC",
                   Point::kMiddle, 0, std::nullopt, /*none_kept_open=*/true});
  // Opening for appending reads the end of the file, for the mark, unless
  // the run made the file and it is as the run left it (a file met before
  // under CreateFiles).
  if (split == Split::kCreate) {
    sites.push_back({"reopening of a file met before", Op::kAppend, "AAA.ASC", Point::kMiddle, 0,
                     RunStart("AAA", 1)});
  } else {
    sites.push_back({"read of the end of an old symbol file", Op::kRead, "BBB.ASC", Point::kMiddle,
                     0, RunStart("BBB", 0)});
  }
  return sites;
}

void CheckSplitFaults(Split split, bool torn_tail_allowed, bool short_writes_only) {
  const std::vector<SplitRecord> records = SplitRecords();
  ASSERT_EQ(5000u, records.size());
  const std::string download = DownloadFile(records);
  const auto full = SplitFilesAfter(split, records, records.size());

  // A clean run first: it writes what the model says, and its write-outs
  // place the write faults.
  SplitRig clean(split, records);
  clean.action()(clean.context);
  for (const char* name : kSymbolFiles) {
    EXPECT_TRUE(SameBytes(full.at(name), clean.fake.Contents(name))) << name;
  }
  ASSERT_EQ(7u, clean.recorder.writes().size());

  const std::vector<Site> sites = SplitSites(split, records);
  for (const Injection& injection : Injections(sites)) {
    const Site& site = *injection.site;
    const bool short_write = site.op == Op::kWrite && injection.row->fault == FileFault::kNoSpace;
    if (short_writes_only && !short_write) continue;
    SCOPED_TRACE(std::string(site.what) + ", " + injection.row->name);
    SplitRig rig(split, records);
    if (site.none_kept_open) rig.context.files.kept_outputs().SetBounds(0, 1 << 20);
    Arm(injection, rig.fake, rig.recorder, clean.recorder);

    ExpectReport(rig.RunToReport(rig.action()), injection.message);
    EXPECT_EQ(0, rig.fake.open_files());
    EXPECT_TRUE(SameBytes(download, rig.fake.Contents("data.out")));
    std::vector<std::string> names = {"data.out"};
    for (const char* name : kSymbolFiles) {
      const auto old = OldSymbolFiles().find(name);
      const std::optional<std::string> before =
          split == Split::kUpdate && old != OldSymbolFiles().end()
              ? std::optional<std::string>(old->second)
              : std::nullopt;
      const std::string kept = split == Split::kUpdate ? KeptOnAppend(name) : "";
      const std::optional<std::string> now = rig.fake.Contents(name);
      if (now) names.push_back(name);
      ExpectWholeLines(name, now, before, kept, *full.at(name), rig.recorder.Completed(name),
                       {short_write, short_write && torn_tail_allowed});
    }
    // No other file was made.
    std::vector<std::string> stored = rig.fake.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, stored);
    // Only a failed write-out loses lines (those it held): elsewhere the
    // records before the failing one are all in their files.
    if (const auto kept = site.records_kept) {
      const auto want = SplitFilesAfter(split, records, *kept);
      for (const char* name : kSymbolFiles) {
        EXPECT_TRUE(SameBytes(want.at(name), rig.fake.Contents(name)))
            << name << " after " << *kept << " records";
      }
    }
  }
}

TEST(FaultInjectionTest, CreateFilesLosesNoWrittenLine) {
  CheckSplitFaults(Split::kCreate, /*torn_tail_allowed=*/true, /*short_writes_only=*/false);
}

TEST(FaultInjectionTest, UpdateFilesLosesNoWrittenLine) {
  CheckSplitFaults(Split::kUpdate, /*torn_tail_allowed=*/true, /*short_writes_only=*/false);
}

// ---------------------------------------------------------------------------
// The bond price fix.

// 5,000 records of "tr.asc" with prices whose conversions are exact in
// seven digits: .5 gives .16, .25 gives .08, .75 gives .24.
struct BondFile {
  std::string original;
  std::string converted;
  std::vector<std::size_t> original_lines;  // line lengths
  std::vector<std::size_t> converted_lines;
};

BondFile BondRecords() {
  BondFile file;
  for (int i = 0; i < 5000; ++i) {
    const std::string date = std::to_string(900000 + i);
    const std::string whole = std::to_string(100 + i);
    const std::string rest = "," + std::to_string(10000 + i) + "," + std::to_string(20000 + i);
    const std::string in =
        date + "," + whole + ".5," + whole + ".25," + whole + "," + whole + ".75" + rest + "\r\n";
    const std::string out =
        date + "," + whole + ".16," + whole + ".08," + whole + "," + whole + ".24" + rest + "\r\n";
    file.original += in;
    file.converted += out;
    file.original_lines.push_back(in.size());
    file.converted_lines.push_back(out.size());
  }
  return file;
}

// The first `count` lines of `text`, whose line lengths are `lines`.
std::string FirstLines(const std::string& text, const std::vector<std::size_t>& lines,
                       std::size_t count) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < count; ++i) size += lines[i];
  return text.substr(0, size);
}

std::size_t LinesBefore(const std::vector<std::size_t>& lines, std::uint64_t offset) {
  std::uint64_t end = 0;
  std::size_t count = 0;
  for (std::size_t length : lines) {
    end += length;
    if (end > offset) break;
    ++count;
  }
  return count;
}

enum class Pass { kFirst, kCopyBack };

struct BondSite {
  Site site;
  Pass pass;
};

std::vector<BondSite> BondSites(const BondFile& file) {
  const std::uint64_t middle = 2 * 65536;
  const std::size_t all = file.original_lines.size();
  const std::uint64_t original_size = file.original.size();
  const std::uint64_t converted_size = file.converted.size();
  return {
      // First pass: "tr.asc" stays as it was; "tr1.asc" holds the lines
      // converted so far.
      {{"open of tr.asc", Op::kOpenRead, "tr.asc", Point::kFirst, 0, 0}, Pass::kFirst},
      {{"creation of tr1.asc", Op::kCreate, "tr1.asc", Point::kFirst, 0, 0}, Pass::kFirst},
      {{"first read of tr.asc", Op::kRead, "tr.asc", Point::kFirst, 0, 0}, Pass::kFirst},
      {{"read of tr.asc in the middle", Op::kRead, "tr.asc", Point::kMiddle, middle,
        LinesBefore(file.original_lines, middle)},
       Pass::kFirst},
      {{"read at the end of tr.asc", Op::kRead, "tr.asc", Point::kLast, original_size, all},
       Pass::kFirst},
      {{"first write-out to tr1.asc", Op::kWrite, "tr1.asc", Point::kFirst, 0, std::nullopt},
       Pass::kFirst},
      {{"write-out to tr1.asc in the middle", Op::kWrite, "tr1.asc", Point::kMiddle, 0,
        std::nullopt},
       Pass::kFirst},
      {{"last write-out to tr1.asc, while closing", Op::kWrite, "tr1.asc", Point::kLast, 0,
        std::nullopt},
       Pass::kFirst},
      {{"close of tr1.asc", Op::kClose, "tr1.asc", Point::kLast, 0, all}, Pass::kFirst},
      {{"deletion of TR.ASC", Op::kRemove, "TR.ASC", Point::kLast, 0, all}, Pass::kFirst},
      // Copy-back: "tr1.asc" is complete; "tr.asc" is the old file, whole,
      // until its new copy is put in its place, and the new one after (the
      // close of TR.ASC comes after that). The counts of records kept are
      // those of the new copy, which is dropped.
      {{"open of TR1.ASC", Op::kOpenRead, "TR1.ASC", Point::kFirst, 0, 0}, Pass::kCopyBack},
      {{"creation of TR.ASC", Op::kCreate, "TR.ASC", Point::kFirst, 0, 0}, Pass::kCopyBack},
      {{"first read of TR1.ASC", Op::kRead, "TR1.ASC", Point::kFirst, 0, 0}, Pass::kCopyBack},
      {{"read of TR1.ASC in the middle", Op::kRead, "TR1.ASC", Point::kMiddle, middle,
        LinesBefore(file.converted_lines, middle)},
       Pass::kCopyBack},
      {{"read at the end of TR1.ASC", Op::kRead, "TR1.ASC", Point::kLast, converted_size, all},
       Pass::kCopyBack},
      {{"first write-out to TR.ASC", Op::kWrite, "tr.asc", Point::kFirst, 0, std::nullopt},
       Pass::kCopyBack},
      {{"write-out to TR.ASC in the middle", Op::kWrite, "tr.asc", Point::kMiddle, 0, std::nullopt},
       Pass::kCopyBack},
      {{"last write-out to TR.ASC, while closing", Op::kWrite, "tr.asc", Point::kLast, 0,
        std::nullopt},
       Pass::kCopyBack},
      {{"close of TR.ASC", Op::kClose, "TR.ASC", Point::kLast, 0, all}, Pass::kCopyBack},
  };
}

struct BondRig : RecordedRig {
  explicit BondRig(const BondFile& file) { fake.SetFile("tr.asc", file.original); }
};

void CheckBondFixFaults(bool torn_tail_allowed, bool short_writes_only) {
  const BondFile file = BondRecords();
  BondRig clean(file);
  BondFix(clean.context);
  ASSERT_TRUE(SameBytes(file.converted, clean.fake.Contents("tr.asc")));
  ASSERT_TRUE(SameBytes(file.converted, clean.fake.Contents("tr1.asc")));

  const std::vector<BondSite> bond_sites = BondSites(file);
  std::vector<Site> sites;
  for (const BondSite& b : bond_sites) sites.push_back(b.site);
  for (const Injection& injection : Injections(sites)) {
    const Site& site = *injection.site;
    const Pass pass = bond_sites[static_cast<std::size_t>(&site - sites.data())].pass;
    const bool short_write = site.op == Op::kWrite && injection.row->fault == FileFault::kNoSpace;
    if (short_writes_only && !short_write) continue;
    SCOPED_TRACE(std::string(site.what) + ", " + injection.row->name);
    BondRig rig(file);
    Arm(injection, rig.fake, rig.recorder, clean.recorder);

    ExpectReport(rig.RunToReport(BondFix), injection.message);
    EXPECT_EQ(0, rig.fake.open_files());
    const std::optional<std::string> user = rig.fake.Contents("tr.asc");
    const std::optional<std::string> work = rig.fake.Contents("tr1.asc");
    EXPECT_TRUE(user == file.original || work == file.converted)
        << "the prices are complete in neither file";
    const Outcome outcome{short_write, short_write && torn_tail_allowed};
    if (pass == Pass::kFirst) {
      // "tr1.asc", being written, holds whole lines of what it receives.
      EXPECT_TRUE(SameBytes(file.original, user)) << "tr.asc";
      if (work) {
        ExpectWholeLines("tr1.asc", work, std::nullopt, "", file.converted,
                         rig.recorder.Completed("tr1.asc"), outcome);
      }
      if (site.records_kept) {
        EXPECT_TRUE(SameBytes(FirstLines(file.converted, file.converted_lines, *site.records_kept),
                              work.value_or("")))
            << "tr1.asc";
      }
    } else {
      // "tr.asc" is the old file or the new one, whole.
      EXPECT_TRUE(SameBytes(file.converted, work)) << "tr1.asc";
      const bool replaced = site.op == Op::kClose;
      EXPECT_TRUE(SameBytes(replaced ? file.converted : file.original, user)) << "tr.asc";
    }
    // No file but these two, and no spelling of a name other than the user's.
    std::vector<std::string> names;
    if (user) names.push_back("tr.asc");
    if (work) names.push_back("tr1.asc");
    EXPECT_EQ(names, rig.fake.Names());
    // What is left tells the next run, on a sound disk, what is converted:
    // it converts every record once.
    BondRig next(file);
    if (user) next.fake.SetFile("tr.asc", *user);
    if (work) next.fake.SetFile("tr1.asc", *work);
    EXPECT_EQ(std::nullopt, next.Run(BondFix));
    EXPECT_TRUE(SameBytes(file.converted, next.fake.Contents("tr.asc"))) << "the next run";
  }
}

TEST(FaultInjectionTest, BondFixKeepsThePricesWholeInOneOfItsFiles) {
  CheckBondFixFaults(/*torn_tail_allowed=*/true, /*short_writes_only=*/false);
}

// A full disk completes a write-out in part. Were the part to stay, the
// symbol file would end inside a line, and a later UpdateFiles would write
// CR LF after that fragment, turning it into a record of wrong numbers for
// good: of the part, only whole lines may stay.
TEST(FaultInjectionTest, FullDiskLeavesNoPartOfALine) {
  CheckSplitFaults(Split::kCreate, /*torn_tail_allowed=*/false, /*short_writes_only=*/true);
  CheckSplitFaults(Split::kUpdate, /*torn_tail_allowed=*/false, /*short_writes_only=*/true);
  CheckBondFixFaults(/*torn_tail_allowed=*/false, /*short_writes_only=*/true);
}

}  // namespace
}  // namespace fixer

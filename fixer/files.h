#pragma once
// The numbered files of fixer: file 1 is always the input and
// file 2 the output. Reading and writing are buffered; a failure raises the
// error code of the fault (CodeForFault) from the caller's line.
//
// The byte 26 that ends the data is left to the readers: InputFile hands
// every byte of the file over.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "fixer/error.h"
#include "fixer/fault_code.h"

namespace fixer {

class InputFile {
 public:
  explicit InputFile(std::unique_ptr<common::File> file);
  // The next byte, or -1 at the end of the file. A read fault raises.
  int Peek(SourcePlace where = SourcePlace::current()) {
    if (pos_ == end_ && !Fill(where)) return -1;
    return buffer_[pos_];
  }
  // For scanning loops: the bytes buffered and not yet read, the buffer
  // refilled first when none are left; empty at the end of the file. They
  // stay valid until the next read past them. Skip(n) then consumes n of
  // them (n at most their number).
  std::span<const std::uint8_t> Buffered(SourcePlace where = SourcePlace::current()) {
    if (pos_ == end_ && !Fill(where)) return {};
    return {buffer_.data() + pos_, end_ - pos_};
  }
  void Skip(std::size_t n) { pos_ += n; }
  // The bytes the file holds. A fault raises.
  std::uint64_t Size(SourcePlace where = SourcePlace::current());
  // Goes back to the file's first byte, for another reading of it under
  // the same lock. A fault raises.
  void Rewind(SourcePlace where = SourcePlace::current());
  void Close();

  // A record of `fields` items starts at the next byte: the reader of
  // records says so once a record, so that a failure can name the record
  // in hand (FailurePlace).
  void MarkRecord(int fields) {
    record_start_ = buffer_offset_ + pos_;
    record_fields_ = fields;
  }
  std::uint64_t record_start() const { return record_start_; }
  int record_fields() const { return record_fields_; }

 private:
  bool Fill(SourcePlace where);
  std::unique_ptr<common::File> file_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  std::uint64_t buffer_offset_ = 0;  // of the buffer's first byte in the file
  std::uint64_t record_start_ = 0;
  int record_fields_ = 0;
};

// Large blocks keep the system calls few; the size changes nothing a file
// holds, only how often it is written out.
inline constexpr std::size_t kFileBufferSize = 64 * 1024;
// An output buffer starts this small and doubles up to kFileBufferSize as
// lines come, so that files kept open with a few lines each stay small.
inline constexpr std::size_t kFirstOutputBufferSize = 1024;
// The smallest buffer of a file that shares the kept files' memory with
// many others (OutputFile::LimitBuffer), and the first of one that holds
// lines while its file is closed: a few lines each, so that tens of
// thousands of symbols trading in turn all keep their lines.
inline constexpr std::size_t kSmallestKeptBufferSize = 128;

// Opens a symbol file again for the lines kept while it was closed.
class Reopener {
 public:
  // The file `name`, which the run had open as `identity`, for appending,
  // at its end by the appending rule; at `length` at once when it still
  // holds the `length` bytes the run left in it. `length` becomes where
  // writing starts. A fault raises.
  virtual std::unique_ptr<common::File> Reopen(std::string_view name,
                                               const common::FileIdentity& identity,
                                               std::uint64_t& length, SourcePlace where) = 0;

 protected:
  ~Reopener() = default;
};

class OutputFile {
 public:
  // `length`: the bytes the file holds where writing starts.
  explicit OutputFile(std::unique_ptr<common::File> file, std::uint64_t length = 0);
  // The lines of the closed file `name` (of `identity`), which the run left
  // at `length` bytes: kept without the file, which `reopener` opens on the
  // first write-out. Its buffer starts at kSmallestKeptBufferSize. The name
  // is at most kMostReopenedNameBytes (KeepsLinesFor).
  OutputFile(Reopener& reopener, std::string_view name, const common::FileIdentity& identity,
             std::uint64_t length);
  // The longest name whose lines are kept while it is closed: a symbol
  // file name (six bytes and ".ASC"), held in the object itself, since
  // tens of thousands are kept at once.
  static constexpr std::size_t kMostReopenedNameBytes = 10;
  static bool KeepsLinesFor(std::string_view name) { return name.size() <= kMostReopenedNameBytes; }
  // Buffers the bytes; a full buffer is written out. A fault raises.
  void Write(std::string_view bytes, SourcePlace where = SourcePlace::current());
  // Writes the bytes that `build(at)` puts at `at`, which has kRoom bytes
  // of room, and returns the end of: the same as Write with them, but built
  // right in the buffer when it has the room, so that they are not copied.
  template <std::size_t kRoom, typename Build>
  void WriteBuilt(Build build, SourcePlace where = SourcePlace::current()) {
    static_assert(kRoom < kFileBufferSize);
    if (writable() && HasRoom(kRoom, where)) {
      // Write would not write the buffer out first: the bytes fit.
      char* at = buffer_.get() + used_;
      used_ += static_cast<std::uint32_t>(build(at) - at);
      return;
    }
    char bytes[kRoom];
    const char* end = build(bytes);
    Write(std::string_view(bytes, static_cast<std::size_t>(end - bytes)), where);
  }
  // Writes out what is buffered. A fault raises; the buffer is then dropped.
  void Flush(SourcePlace where = SourcePlace::current());
  // Flushes and puts a replacement in the place of the file it replaces
  // (common::File::Commit). A fault raises; the old file then stays.
  void Commit(SourcePlace where = SourcePlace::current());
  // For a replacement: the bytes of the file it is to take the place of,
  // as that file is now (common::File::ReplacedSize). A fault raises.
  std::uint64_t ReplacedSize(SourcePlace where = SourcePlace::current());
  // Flushes and closes. A fault raises after the file is closed.
  void Close(SourcePlace where = SourcePlace::current());
  // Which file it is (common::File::Identity); nullopt once closed.
  std::optional<common::FileIdentity> Identity();
  // Closes without raising; the error code of opening the file again or of
  // writing the buffer out, if one failed.
  std::optional<ErrorCode> CloseQuietly();
  // The file is open (not only its lines kept for a closed one).
  bool is_open() const { return file_ != nullptr; }
  // Its lines can be kept while it is closed (it was made for that).
  bool reopens() const { return reopener_ != nullptr; }
  // Closes the file of one that reopens, its buffered lines kept for the
  // next opening. A fault of the close raises.
  void CloseKeepingLines(SourcePlace where = SourcePlace::current());
  // The bytes of whole writes in the file.
  std::uint64_t length() const { return length_; }
  // Writes out what is buffered and gives the buffer's memory back; the
  // next write takes a small one again. A fault raises.
  void ReleaseBuffer(SourcePlace where = SourcePlace::current());
  // The memory the buffer holds.
  std::size_t buffer_capacity() const { return capacity_; }
  // From now on the buffer is written out rather than grown past `limit`
  // bytes (kept between kSmallestKeptBufferSize and kFileBufferSize): for
  // a file that shares the memory of kept files with many others. A buffer
  // held below kFileBufferSize takes its limit at once, so that buffers
  // kept side by side leave no memory of smaller steps between them (where
  // memory allows; nothing raises); an empty one larger is made smaller.
  void LimitBuffer(std::size_t limit);

 private:
  // True when `room` more bytes fit in the buffer, grown if need be; false
  // when they would not fit in the limit. No memory raises.
  bool HasRoom(std::size_t room, SourcePlace where) {
    return capacity_ - used_ >= room || Grow(room, where);
  }
  bool Grow(std::size_t room, SourcePlace where);
  // Lines can be written: the file is open, or its lines are kept for it.
  bool writable() const { return file_ != nullptr || reopener_ != nullptr; }
  // Opens the closed file for its kept lines; a fault raises, and the
  // lines are dropped and it reopens no more (the report must not try
  // again).
  void Reopen(SourcePlace where);
  // Moves the buffered bytes to a new buffer of `capacity`; std::bad_alloc
  // when there is no memory for it.
  void MoveTo(std::size_t capacity);
  // Writes `bytes` to the file. Of a write the disk completes only in part,
  // the whole lines stay and the rest is cut off, so that no part of a line
  // stays behind to be continued by a later run.
  common::FileFault WriteOut(std::string_view bytes);
  // The buffer a write takes first.
  std::size_t first() const {
    return small_first_ ? kSmallestKeptBufferSize : kFirstOutputBufferSize;
  }
  // Tens of thousands of files are kept at once: 72 bytes each, in fields
  // packed without padding.
  std::unique_ptr<common::File> file_;
  Reopener* reopener_ = nullptr;    // of a closed file whose lines are kept
  std::unique_ptr<char[]> buffer_;  // capacity_ bytes, at most kFileBufferSize
  std::uint64_t length_ = 0;        // the bytes of whole writes in the file
  common::FileIdentity identity_;   // of that file, as the run had it open
  // In 32 bits: a buffer is at most kFileBufferSize.
  std::uint32_t capacity_ = 0;
  std::uint32_t limit_ = kFileBufferSize;  // of capacity_
  std::uint32_t used_ = 0;
  std::array<char, kMostReopenedNameBytes> name_{};  // of that file, name_size_ bytes
  std::uint8_t name_size_ = 0;
  bool small_first_ = false;  // first() is kSmallestKeptBufferSize
};

class OutputCache;

// Where a failure was met in the files, as the files knew it when it was
// raised: for the line on standard error that the fatal report leaves.
struct FailurePlace {
  // The file being opened, committed or read when the failure came; empty
  // when none was.
  std::string file;
  bool reading = false;            // `file` is file 1, with a record in hand:
  std::uint64_t record_start = 0;  // its offset in the file
  int record_fields = 0;           // the items a record has (0: none read yet)
};

class Files final : private Reopener {
 public:
  explicit Files(common::FileSystem& fs);
  ~Files();

  // File 1, an existing file, for reading.
  void OpenInput(std::string_view name, SourcePlace where = SourcePlace::current());
  // File 2, created or emptied, for writing.
  void CreateOutput(std::string_view name, SourcePlace where = SourcePlace::current());
  // File 2, for appending (created if missing). Writing starts at the
  // file's first byte 26 when it lies in the last 128 bytes, where the file
  // is cut, or at the end of the file without one. A file whose first byte
  // 26 lies before its last 128 bytes holds lines behind the end of its
  // data, which new lines would join unseen: it is refused with
  // "Path/File access error" (75), nothing written. When the data kept does
  // not end with CR or LF, CR LF is written first, so that a new line never
  // continues an old one.
  void AppendOutput(std::string_view name, SourcePlace where = SourcePlace::current());
  // CreateOutput and AppendOutput, unless `name` denotes a file that
  // `known` answers for by its identity (one met under another name): that
  // file is left as it was, no file 2 is open, and the answer is false. The
  // open itself tells, so a new name costs no look of its own.
  bool CreateOutputUnlessKnown(std::string_view name, const common::FileSystem::KnownFile& known,
                               SourcePlace where = SourcePlace::current());
  bool AppendOutputUnlessKnown(std::string_view name, const common::FileSystem::KnownFile& known,
                               SourcePlace where = SourcePlace::current());
  // File 2, the existing file `name` kept up to its first `length` bytes
  // and cut there, for writing on from that point.
  void RewriteOutputFrom(std::string_view name, std::uint64_t length,
                         SourcePlace where = SourcePlace::current());
  // File 2, a new copy that is to take the place of the file `name`
  // (common::FileSystem::OpenReplacement). Until CommitOutput the file
  // `name` stays as it was, and a run that ends before it drops the copy.
  void ReplaceOutput(std::string_view name, SourcePlace where = SourcePlace::current());
  // Writes out file 2, puts it in the place of the file it replaces, when it
  // is a replacement, and closes it. Putting it there takes the old file
  // away, so its faults are those of a deletion.
  void CommitOutput(SourcePlace where = SourcePlace::current());

  bool input_open() const { return input_ != nullptr; }
  bool output_open() const { return output_ != nullptr; }
  // The open files; "Bad file name or number" (52) when not open.
  InputFile& input(SourcePlace where = SourcePlace::current());
  OutputFile& output(SourcePlace where = SourcePlace::current());

  void CloseInput();
  void CloseOutput(SourcePlace where = SourcePlace::current());
  // Closes file 2, the file of `slot` of the kept files, and notes the
  // bytes the run left in it, so that opening it again finds its end
  // without reading it.
  void CloseOutputOf(std::size_t slot, SourcePlace where = SourcePlace::current());
  // Keeps file 2, with its buffered bytes, in `slot` of the kept files
  // (OutputCache); file 2 is then not open. Keeping one more may write out
  // other kept files (opening closed ones again) or close one, which raises
  // as CloseOutput does.
  void KeepOutput(std::size_t slot, SourcePlace where = SourcePlace::current());
  // Makes the file of `slot`, the symbol file `name` met before (open then
  // as `identity`), file 2
  // again (an open file 2 is closed first): the one kept open, else the
  // lines kept for it, else new lines kept for it while it stays closed;
  // it is opened again for appending (Reopen) when they are written out.
  void ResumeOutput(std::size_t slot, std::string_view name, const common::FileIdentity& identity,
                    SourcePlace where = SourcePlace::current());
  // Closes every open file, the kept ones too, output buffers written out
  // first; a fault raises once all are closed.
  void CloseAll(SourcePlace where = SourcePlace::current());
  // For the fatal report: closes every open file without raising and
  // returns the code of each write-out that failed.
  std::vector<ErrorCode> CloseAllForReport();

  common::FileSystem& file_system() { return fs_; }
  OutputCache& kept_outputs() { return *kept_; }

  // Where the files stood: taken by the fatal report before it closes them.
  FailurePlace PlaceOfFailure() const;

 private:
  // The name of a file while it is opened or put in place; an opening that
  // raises leaves it, so that the failure can name the file.
  class InHand;
  std::unique_ptr<common::File> Reopen(std::string_view name, const common::FileIdentity& identity,
                                       std::uint64_t& length, SourcePlace where) override;
  common::FileSystem& fs_;
  std::string in_hand_;
  std::string input_name_;
  std::string output_name_;    // of file 2; empty for one taken back from the kept files
  std::string replaced_name_;  // of file 2, when it is a replacement
  std::unique_ptr<OutputCache> kept_;
  std::unique_ptr<InputFile> input_;
  std::unique_ptr<OutputFile> output_;
};

}  // namespace fixer

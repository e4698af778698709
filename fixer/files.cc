#include "fixer/files.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "common/end_of_data.h"
#include "fixer/output_cache.h"

namespace fixer {

using common::FileFault;

namespace {

// The appending rule looks for an end-of-file mark in this many last bytes.
constexpr std::uint64_t kMarkWindow = 128;

void RaiseFault(FileOp op, FileFault fault, SourcePlace where) {
  if (fault != FileFault::kNone) Raise(CodeForFault(op, fault), where);
}

std::span<const std::byte> AsBytes(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

// A file's buffer is taken when it is opened; none left is "Out of memory".
template <typename Buffered, typename... More>
std::unique_ptr<Buffered> WithBuffer(std::unique_ptr<common::File> file, SourcePlace where,
                                     More... more) {
  try {
    return std::make_unique<Buffered>(std::move(file), more...);
  } catch (const std::bad_alloc&) {
    Raise(ErrorCode::kOutOfMemory, where);
  }
}

// Reads exactly buffer.size() bytes unless the file ends first; the count read.
std::size_t ReadFully(common::File& file, std::span<std::byte> buffer, SourcePlace where) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    auto got = file.Read(buffer.subspan(done));
    RaiseFault(FileOp::kRead, got.fault, where);
    if (got.value == 0) break;
    done += got.value;
  }
  return done;
}

// Where appending writes, from the file's first byte 26, the end of its
// data for every reader: in the last 128 bytes the file is cut there; before
// them, the bytes behind it are lines no reader sees, and the file is
// refused (nothing written), since new lines would join them unseen and
// cutting would lose them; without a mark, the end. Also tells whether the
// kept data ends inside a line, so that the caller starts a new one first.
struct AppendPoint {
  std::uint64_t offset = 0;
  bool at_mark = false;
  bool ends_inside_line = false;
};

AppendPoint FindAppendPoint(common::File& file, SourcePlace where) {
  auto size = file.Size();
  RaiseFault(FileOp::kAppend, size.fault, where);
  AppendPoint point;
  // Nothing to read, and no position to move: a pipe, which has no size,
  // cannot seek.
  if (size.value == 0) return point;
  const std::uint64_t window_start = size.value > kMarkWindow ? size.value - kMarkWindow : 0;
  RaiseFault(FileOp::kAppend, file.Seek(0), where);
  // The whole file is read for its first mark: one before the window is as
  // much the end of the data as one in it.
  const auto block = static_cast<std::size_t>(std::min<std::uint64_t>(size.value, kFileBufferSize));
  std::vector<std::byte> bytes(block);
  std::uint8_t last = '\n';  // no data kept needs no new line first
  while (point.offset < size.value) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(block, size.value - point.offset));
    const std::size_t count = ReadFully(file, std::span(bytes.data(), want), where);
    if (count == 0) break;
    const void* mark = std::memchr(bytes.data(), common::kEndOfData, count);
    const std::size_t kept =
        mark == nullptr
            ? count
            : static_cast<std::size_t>(static_cast<const std::byte*>(mark) - bytes.data());
    if (kept > 0) last = std::to_integer<std::uint8_t>(bytes[kept - 1]);
    point.offset += kept;
    if (mark != nullptr) {
      if (point.offset < window_start) Raise(ErrorCode::kPathFileAccessError, where);
      point.at_mark = true;
      break;
    }
  }
  point.ends_inside_line = last != '\r' && last != '\n';
  return point;
}

}  // namespace

InputFile::InputFile(std::unique_ptr<common::File> file)
    : file_(std::move(file)), buffer_(kFileBufferSize) {}

bool InputFile::Fill(SourcePlace where) {
  if (at_end_ || file_ == nullptr) return false;
  buffer_offset_ += end_;
  auto got = file_->Read(std::as_writable_bytes(std::span(buffer_)));
  RaiseFault(FileOp::kRead, got.fault, where);
  pos_ = 0;
  end_ = got.value;
  if (end_ == 0) at_end_ = true;
  return end_ > 0;
}

std::uint64_t InputFile::Size(SourcePlace where) {
  if (file_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber, where);
  const auto size = file_->Size();
  RaiseFault(FileOp::kRead, size.fault, where);
  return size.value;
}

void InputFile::Rewind(SourcePlace where) {
  if (file_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber, where);
  RaiseFault(FileOp::kRead, file_->Seek(0), where);
  pos_ = end_ = 0;
  at_end_ = false;
}

void InputFile::Close() {
  // Nothing was written through the file, so its closing has nothing to lose.
  if (file_ != nullptr) file_->Close();
  file_.reset();
  pos_ = end_ = 0;
  at_end_ = true;
}

OutputFile::OutputFile(std::unique_ptr<common::File> file, std::uint64_t length)
    : file_(std::move(file)),
      buffer_(std::make_unique_for_overwrite<char[]>(kFirstOutputBufferSize)),
      length_(length),
      capacity_(kFirstOutputBufferSize) {}

OutputFile::OutputFile(Reopener& reopener, std::string_view name,
                       const common::FileIdentity& identity, std::uint64_t length)
    : reopener_(&reopener),
      length_(length),
      identity_(identity),
      name_size_(static_cast<std::uint8_t>(std::min(name.size(), kMostReopenedNameBytes))),
      small_first_(true) {
  name.copy(name_.data(), name_size_);
}

bool OutputFile::Grow(std::size_t room, SourcePlace where) {
  if (used_ + room > limit_) return false;
  std::size_t capacity = std::max<std::size_t>(capacity_, first());
  while (capacity < used_ + room) capacity *= 2;
  // A buffer held to a share takes it at once (LimitBuffer).
  capacity = limit_ < kFileBufferSize ? limit_ : std::min<std::size_t>(capacity, limit_);
  try {
    MoveTo(capacity);
  } catch (const std::bad_alloc&) {
    Raise(ErrorCode::kOutOfMemory, where);
  }
  return true;
}

void OutputFile::MoveTo(std::size_t capacity) {
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  if (used_ > 0) std::memcpy(grown.get(), buffer_.get(), used_);
  buffer_ = std::move(grown);
  capacity_ = static_cast<std::uint32_t>(capacity);
}

void OutputFile::LimitBuffer(std::size_t limit) {
  // A kept file, open or not, may take less than an open file's first
  // buffer: each symbol's share when tens of thousands trade in turn, most
  // of them in files kept open.
  limit_ = static_cast<std::uint32_t>(std::clamp(limit, kSmallestKeptBufferSize, kFileBufferSize));
  // An empty buffer larger than the limit (the first of a file opened
  // again) is changed for one of the limit too, or it would be written out
  // and given back when the file is put back.
  if (limit_ == kFileBufferSize || capacity_ == limit_ || (capacity_ > limit_ && used_ > 0)) {
    return;
  }
  try {
    MoveTo(limit_);
  } catch (const std::bad_alloc&) {
    // The buffer grows later, when it is written, and that raises.
  }
}

void OutputFile::ReleaseBuffer(SourcePlace where) {
  Flush(where);
  buffer_.reset();
  capacity_ = 0;
  // Its next lines come one round of the symbols at a time.
  small_first_ = true;
}

void OutputFile::Reopen(SourcePlace where) {
  try {
    file_ =
        reopener_->Reopen(std::string_view(name_.data(), name_size_), identity_, length_, where);
  } catch (...) {
    // After a fault the report's closing must find nothing left to write.
    reopener_ = nullptr;
    used_ = 0;
    throw;
  }
}

void OutputFile::CloseKeepingLines(SourcePlace where) {
  if (file_ == nullptr) return;
  const FileFault fault = file_->Close();
  file_.reset();
  RaiseFault(FileOp::kWrite, fault, where);
}

FileFault OutputFile::WriteOut(std::string_view bytes) {
  const FileFault fault = file_->Write(AsBytes(bytes));
  if (fault == FileFault::kNone) {
    length_ += bytes.size();
    return fault;
  }
  // Of what reached the disk, the whole lines stay and a part of a line is
  // cut off.
  std::uint64_t keep = 0;
  if (auto size = file_->Size(); size.ok() && size.value > length_) {
    const auto reached = std::min<std::uint64_t>(size.value - length_, bytes.size());
    const std::size_t line_end = bytes.substr(0, reached).rfind('\n');
    if (line_end != std::string_view::npos) keep = line_end + 1;
  }
  length_ += keep;
  if (file_->Truncate(length_) == FileFault::kNone) file_->Seek(length_);
  return fault;
}

void OutputFile::Write(std::string_view bytes, SourcePlace where) {
  if (!writable()) Raise(ErrorCode::kBadFileNameOrNumber, where);
  // Each write reaches the file whole, in one write-out: the buffer is
  // written out before a write that would not fit, and a write larger than
  // the buffer goes out by itself. A line is one write, so however the run
  // ends (a signal included) the file holds only whole lines.
  if (used_ + bytes.size() > limit_) Flush(where);
  if (bytes.size() >= limit_) {
    if (file_ == nullptr) Reopen(where);
    RaiseFault(FileOp::kWrite, WriteOut(bytes), where);
    return;
  }
  HasRoom(bytes.size(), where);
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += static_cast<std::uint32_t>(bytes.size());
}

void OutputFile::Flush(SourcePlace where) {
  if (used_ == 0 || !writable()) return;
  if (file_ == nullptr) Reopen(where);
  const FileFault fault = WriteOut(std::string_view(buffer_.get(), used_));
  // Dropped on a fault as well: the report must not write it out again.
  used_ = 0;
  RaiseFault(FileOp::kWrite, fault, where);
}

void OutputFile::Commit(SourcePlace where) {
  if (file_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber, where);
  Flush(where);
  RaiseFault(FileOp::kRemove, file_->Commit(), where);
}

std::uint64_t OutputFile::ReplacedSize(SourcePlace where) {
  if (file_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber, where);
  const auto size = file_->ReplacedSize();
  RaiseFault(FileOp::kRead, size.fault, where);
  return size.value;
}

void OutputFile::Close(SourcePlace where) {
  if (const auto code = CloseQuietly()) Raise(*code, where);
}

std::optional<ErrorCode> OutputFile::CloseQuietly() {
  if (file_ == nullptr && reopener_ != nullptr && used_ > 0) {
    try {
      Reopen(SourcePlace::current());
    } catch (const FatalError& error) {
      return error.code();
    }
  }
  reopener_ = nullptr;
  if (file_ == nullptr) return std::nullopt;
  FileFault fault = FileFault::kNone;
  if (used_ > 0) fault = WriteOut(std::string_view(buffer_.get(), used_));
  used_ = 0;
  const FileFault close_fault = file_->Close();
  file_.reset();
  if (fault == FileFault::kNone) fault = close_fault;
  // A failed write-out and a failed close both mean the data did not all
  // reach the disk, and the codes agree for the faults a close can report.
  if (fault == FileFault::kNone) return std::nullopt;
  return CodeForFault(FileOp::kWrite, fault);
}

// The kept files' buffers together: a few MiB, so that a split of any
// number of symbols stays within a small memory. More memory means fewer
// and larger write-outs when many files take turns.
constexpr std::size_t kKeptBufferBytes = 8 * 1024 * 1024;

Files::Files(common::FileSystem& fs)
    : fs_(fs), kept_(std::make_unique<OutputCache>(KeptOutputFiles(), kKeptBufferBytes)) {}

Files::~Files() = default;

// Set for the time of an opening; a raise leaves the name behind.
class Files::InHand {
 public:
  InHand(Files& files, std::string_view name) : files_(files) { files_.in_hand_ = name; }
  ~InHand() {
    if (std::uncaught_exceptions() == 0) files_.in_hand_.clear();
  }
  InHand(const InHand&) = delete;
  InHand& operator=(const InHand&) = delete;

 private:
  Files& files_;
};

FailurePlace Files::PlaceOfFailure() const {
  FailurePlace place;
  if (!in_hand_.empty()) {
    place.file = in_hand_;
  } else if (input_ != nullptr) {
    place.file = input_name_;
    place.reading = true;
    place.record_start = input_->record_start();
    place.record_fields = input_->record_fields();
  }
  return place;
}

void Files::OpenInput(std::string_view name, SourcePlace where) {
  CloseInput();
  const InHand in_hand(*this, name);
  auto opened = fs_.Open(name, common::OpenMode::kRead);
  RaiseFault(FileOp::kOpenRead, opened.fault, where);
  input_ = WithBuffer<InputFile>(std::move(opened.value), where);
  input_name_ = name;
}

namespace {

// An open of file 2; without `known`, a plain open.
common::FileResult<std::unique_ptr<common::File>> OpenOutputFile(
    common::FileSystem& fs, std::string_view name, common::OpenMode mode,
    const common::FileSystem::KnownFile& known) {
  return known ? fs.OpenUnlessKnown(name, mode, known) : fs.Open(name, mode);
}

// How an append finds its file: a new name, or one the run had open.
struct AppendTarget {
  std::string_view name;
  const common::FileSystem::KnownFile& known;      // files met under other names
  const common::FileIdentity* identity = nullptr;  // of the file the run had
};

}  // namespace

void Files::CreateOutput(std::string_view name, SourcePlace where) {
  CreateOutputUnlessKnown(name, {}, where);
}

bool Files::CreateOutputUnlessKnown(std::string_view name,
                                    const common::FileSystem::KnownFile& known, SourcePlace where) {
  CloseOutput(where);
  const InHand in_hand(*this, name);
  auto opened = OpenOutputFile(fs_, name, common::OpenMode::kCreate, known);
  RaiseFault(FileOp::kCreate, opened.fault, where);
  if (opened.value == nullptr) return false;
  output_ = WithBuffer<OutputFile>(std::move(opened.value), where);
  output_name_ = name;
  return true;
}

namespace {

// A file opened for appending, at the place where writing starts; no file
// when the open found one that `known` answers for (left as it was).
struct Appending {
  std::unique_ptr<common::File> file;
  std::uint64_t length = 0;     // the bytes kept before that place
  bool new_line_first = false;  // they end inside a line
};

// Opens `name` for appending and moves to where writing starts, by the
// appending rule. The search of the file's end is left out when the file
// holds the `run_length` bytes the run left in it (it wrote them, whole
// lines, no mark); another program that wrote to it since changed its
// size.
Appending OpenToAppend(common::FileSystem& fs, const AppendTarget& target,
                       std::optional<std::uint64_t> run_length, SourcePlace where) {
  constexpr common::OpenMode kMode = common::OpenMode::kReadWrite;
  auto opened = target.identity != nullptr ? fs.OpenKnown(target.name, kMode, *target.identity)
                                           : OpenOutputFile(fs, target.name, kMode, target.known);
  RaiseFault(FileOp::kAppend, opened.fault, where);
  if (opened.value == nullptr) return {};
  common::File& file = *opened.value;
  if (run_length) {
    const auto size = file.Size();
    RaiseFault(FileOp::kAppend, size.fault, where);
    // No move to the end: every write of a file opened to read and write
    // goes to the end as it then is.
    if (size.value == *run_length) return {std::move(opened.value), *run_length, false};
  }
  const AppendPoint point = FindAppendPoint(file, where);
  // Cut at the mark, so that old bytes after it cannot come back as data
  // behind shorter new lines.
  if (point.at_mark) {
    RaiseFault(FileOp::kWrite, file.Truncate(point.offset), where);
  }
  if (point.offset > 0 || point.at_mark) {
    RaiseFault(FileOp::kAppend, file.Seek(point.offset), where);
  }
  return {std::move(opened.value), point.offset, point.ends_inside_line};
}

// A new line never continues an old one.
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

void Files::AppendOutput(std::string_view name, SourcePlace where) {
  AppendOutputUnlessKnown(name, {}, where);
}

bool Files::AppendOutputUnlessKnown(std::string_view name,
                                    const common::FileSystem::KnownFile& known, SourcePlace where) {
  CloseOutput(where);
  const InHand in_hand(*this, name);
  output_name_ = name;
  Appending appending = OpenToAppend(fs_, {name, known}, std::nullopt, where);
  if (appending.file == nullptr) {
    output_name_.clear();
    return false;
  }
  output_ = WithBuffer<OutputFile>(std::move(appending.file), where, appending.length);
  if (appending.new_line_first) output_->Write(kLineEnd, where);
  return true;
}

// A write-out of kept lines fails as the kept files' write-outs do, with
// the record in hand: no name is held. The line end goes before the kept
// lines by itself (a file another program changed is rare).
std::unique_ptr<common::File> Files::Reopen(std::string_view name,
                                            const common::FileIdentity& identity,
                                            std::uint64_t& length, SourcePlace where) {
  Appending appending = OpenToAppend(fs_, {name, {}, &identity}, length, where);
  length = appending.length;
  if (appending.new_line_first) {
    RaiseFault(FileOp::kWrite, appending.file->Write(AsBytes(kLineEnd)), where);
    length += kLineEnd.size();
  }
  return std::move(appending.file);
}

std::optional<common::FileIdentity> OutputFile::Identity() {
  return file_ == nullptr ? std::nullopt : file_->Identity();
}

void Files::RewriteOutputFrom(std::string_view name, std::uint64_t length, SourcePlace where) {
  CloseOutput(where);
  auto opened = fs_.Open(name, common::OpenMode::kReadWrite);
  RaiseFault(FileOp::kAppend, opened.fault, where);
  common::File& file = *opened.value;
  RaiseFault(FileOp::kWrite, file.Truncate(length), where);
  RaiseFault(FileOp::kAppend, file.Seek(length), where);
  output_ = WithBuffer<OutputFile>(std::move(opened.value), where, length);
}

void Files::ReplaceOutput(std::string_view name, SourcePlace where) {
  CloseOutput(where);
  const InHand in_hand(*this, name);
  auto opened = fs_.OpenReplacement(name);
  RaiseFault(FileOp::kCreate, opened.fault, where);
  output_ = WithBuffer<OutputFile>(std::move(opened.value), where);
  output_name_ = name;
  replaced_name_ = name;
}

// Putting the copy in place takes the old file away: a failure then names it.
void Files::CommitOutput(SourcePlace where) {
  const InHand in_hand(*this, replaced_name_);
  output(where).Commit(where);
  CloseOutput(where);
}

InputFile& Files::input(SourcePlace where) {
  if (input_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber, where);
  return *input_;
}

OutputFile& Files::output(SourcePlace where) {
  if (output_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber, where);
  return *output_;
}

void Files::CloseInput() {
  if (input_ == nullptr) return;
  input_->Close();
  input_.reset();
}

void Files::CloseOutput(SourcePlace where) {
  // Taken out first: after a failed close the file is closed all the same.
  std::unique_ptr<OutputFile> output = std::move(output_);
  if (output == nullptr) return;
  const InHand in_hand(*this, output_name_);
  output->Close(where);
}

void Files::CloseOutputOf(std::size_t slot, SourcePlace where) {
  std::unique_ptr<OutputFile> output = std::move(output_);
  if (output == nullptr) return;
  const InHand in_hand(*this, output_name_);
  output->Close(where);
  kept_->NoteLength(slot, output->length());
}

void Files::KeepOutput(std::size_t slot, SourcePlace where) {
  if (output_ != nullptr) kept_->Keep(slot, std::move(output_), where);
}

void Files::ResumeOutput(std::size_t slot, std::string_view name,
                         const common::FileIdentity& identity, SourcePlace where) {
  CloseOutput(where);
  output_name_.clear();
  output_ = kept_->Take(slot);
  if (output_ != nullptr) return;
  if (kept_->HasRoomToOpen() || !OutputFile::KeepsLinesFor(name)) {
    // Opened again now, as at its first meeting, and kept open (and
    // locked) from then on (a name too long to keep lines for is opened
    // past the count, and the count closes the least recently used).
    const InHand in_hand(*this, name);
    output_name_ = name;
    Appending appending = OpenToAppend(fs_, {name, {}, &identity}, kept_->LengthOf(slot), where);
    output_ = WithBuffer<OutputFile>(std::move(appending.file), where, appending.length);
    if (appending.new_line_first) output_->Write(kLineEnd, where);
  } else {
    // Past the count of files kept open: its lines wait for the file.
    try {
      Reopener& reopener = *this;
      output_ = std::make_unique<OutputFile>(reopener, name, identity, kept_->LengthOf(slot));
    } catch (const std::bad_alloc&) {
      Raise(ErrorCode::kOutOfMemory, where);
    }
  }
  output_->LimitBuffer(kept_->Share());
}

void Files::CloseAll(SourcePlace where) {
  CloseInput();
  std::unique_ptr<OutputFile> output = std::move(output_);
  std::optional<ErrorCode> code = output != nullptr ? output->CloseQuietly() : std::nullopt;
  // A fault of file 2 names it; one of a kept file is named by no file.
  const InHand in_hand(*this, code ? output_name_ : std::string());
  const std::vector<ErrorCode> kept = kept_->CloseAllQuietly();
  if (!code && !kept.empty()) code = kept.front();
  if (code) Raise(*code, where);
}

std::vector<ErrorCode> Files::CloseAllForReport() {
  std::vector<ErrorCode> codes;
  CloseInput();
  std::unique_ptr<OutputFile> output = std::move(output_);
  if (output != nullptr) {
    if (const auto code = output->CloseQuietly()) codes.push_back(*code);
  }
  for (ErrorCode code : kept_->CloseAllQuietly()) codes.push_back(code);
  return codes;
}

}  // namespace fixer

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

void RaiseFault(FileOp op, FileFault fault, Where where) {
  if (fault != FileFault::kNone) Raise(CodeForFault(op, fault), where);
}

std::span<const std::byte> AsBytes(std::string_view text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

// A file's buffer is taken when it is opened; none left is "Out of memory".
template <typename Buffered, typename... More>
std::unique_ptr<Buffered> WithBuffer(std::unique_ptr<common::File> file, Where where,
                                     More... more) {
  try {
    return std::make_unique<Buffered>(std::move(file), more...);
  } catch (const std::bad_alloc&) {
    Raise(ErrorCode::kOutOfMemory, where);
  }
}

// Reads exactly buffer.size() bytes unless the file ends first; the count read.
std::size_t ReadFully(common::File& file, std::span<std::byte> buffer, Where where) {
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

AppendPoint FindAppendPoint(common::File& file, Where where) {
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

bool InputFile::Fill(Where where) {
  if (at_end_ || file_ == nullptr) return false;
  buffer_offset_ += end_;
  auto got = file_->Read(std::as_writable_bytes(std::span(buffer_)));
  RaiseFault(FileOp::kRead, got.fault, where);
  pos_ = 0;
  end_ = got.value;
  if (end_ == 0) at_end_ = true;
  return end_ > 0;
}

std::uint64_t InputFile::Size(Where where) {
  if (file_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber, where);
  const auto size = file_->Size();
  RaiseFault(FileOp::kRead, size.fault, where);
  return size.value;
}

void InputFile::Rewind(Where where) {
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
      capacity_(kFirstOutputBufferSize),
      length_(length) {}

bool OutputFile::Grow(std::size_t room, Where where) {
  if (used_ + room > limit_) return false;
  std::size_t capacity = std::max(capacity_, kFirstOutputBufferSize);
  while (capacity < used_ + room) capacity *= 2;
  // A buffer held to a share takes it at once (LimitBuffer).
  capacity = limit_ < kFileBufferSize ? limit_ : std::min(capacity, limit_);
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
  capacity_ = capacity;
}

void OutputFile::LimitBuffer(std::size_t limit) {
  limit_ = std::clamp(limit, kFirstOutputBufferSize, kFileBufferSize);
  if (limit_ == kFileBufferSize || capacity_ >= limit_) return;
  try {
    MoveTo(limit_);
  } catch (const std::bad_alloc&) {
    // The buffer grows later, when it is written, and that raises.
  }
}

void OutputFile::ReleaseBuffer(Where where) {
  Flush(where);
  buffer_.reset();
  capacity_ = 0;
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

void OutputFile::Write(std::string_view bytes, Where where) {
  if (file_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber, where);
  // Each write reaches the file whole, in one write-out: the buffer is
  // written out before a write that would not fit, and a write larger than
  // the buffer goes out by itself. A line is one write, so however the run
  // ends (a signal included) the file holds only whole lines.
  if (used_ + bytes.size() > limit_) Flush(where);
  if (bytes.size() >= limit_) {
    RaiseFault(FileOp::kWrite, WriteOut(bytes), where);
    return;
  }
  HasRoom(bytes.size(), where);
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void OutputFile::Flush(Where where) {
  if (used_ == 0 || file_ == nullptr) return;
  const FileFault fault = WriteOut(std::string_view(buffer_.get(), used_));
  // Dropped on a fault as well: the report must not write it out again.
  used_ = 0;
  RaiseFault(FileOp::kWrite, fault, where);
}

void OutputFile::Commit(Where where) {
  if (file_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber, where);
  Flush(where);
  RaiseFault(FileOp::kRemove, file_->Commit(), where);
}

std::uint64_t OutputFile::ReplacedSize(Where where) {
  if (file_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber, where);
  const auto size = file_->ReplacedSize();
  RaiseFault(FileOp::kRead, size.fault, where);
  return size.value;
}

void OutputFile::Close(Where where) {
  const FileFault fault = CloseQuietly();
  // CloseQuietly cannot tell a failed write-out from a failed close; both
  // mean the data did not all reach the disk, and the codes agree for the
  // faults a close can report.
  RaiseFault(FileOp::kWrite, fault, where);
}

common::FileFault OutputFile::CloseQuietly() {
  if (file_ == nullptr) return FileFault::kNone;
  FileFault fault = FileFault::kNone;
  if (used_ > 0) fault = WriteOut(std::string_view(buffer_.get(), used_));
  used_ = 0;
  const FileFault close_fault = file_->Close();
  file_.reset();
  return fault != FileFault::kNone ? fault : close_fault;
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

void Files::OpenInput(std::string_view name, Where where) {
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

}  // namespace

void Files::CreateOutput(std::string_view name, Where where) {
  CreateOutputUnlessKnown(name, {}, where);
}

bool Files::CreateOutputUnlessKnown(std::string_view name,
                                    const common::FileSystem::KnownFile& known, Where where) {
  CloseOutput(where);
  const InHand in_hand(*this, name);
  auto opened = OpenOutputFile(fs_, name, common::OpenMode::kCreate, known);
  RaiseFault(FileOp::kCreate, opened.fault, where);
  if (opened.value == nullptr) return false;
  output_ = WithBuffer<OutputFile>(std::move(opened.value), where);
  output_name_ = name;
  return true;
}

void Files::AppendOutput(std::string_view name, Where where) {
  AppendOutputUnlessKnown(name, {}, where);
}

bool Files::AppendOutputUnlessKnown(std::string_view name,
                                    const common::FileSystem::KnownFile& known, Where where) {
  CloseOutput(where);
  const InHand in_hand(*this, name);
  output_name_ = name;
  auto opened = OpenOutputFile(fs_, name, common::OpenMode::kReadWrite, known);
  RaiseFault(FileOp::kAppend, opened.fault, where);
  if (opened.value == nullptr) {
    output_name_.clear();
    return false;
  }
  common::File& file = *opened.value;
  const AppendPoint point = FindAppendPoint(file, where);
  // Cut at the mark, so that old bytes after it cannot come back as data
  // behind shorter new lines.
  if (point.at_mark) {
    RaiseFault(FileOp::kWrite, file.Truncate(point.offset), where);
  }
  if (point.offset > 0 || point.at_mark) {
    RaiseFault(FileOp::kAppend, file.Seek(point.offset), where);
  }
  output_ = WithBuffer<OutputFile>(std::move(opened.value), where, point.offset);
  // A new line never continues an old one.
  if (point.ends_inside_line) output_->Write("\r\n", where);
  return true;
}

std::optional<common::FileIdentity> OutputFile::Identity() {
  return file_ == nullptr ? std::nullopt : file_->Identity();
}

void Files::AppendOutputToKeep(std::string_view name, Where where) {
  AppendOutput(name, where);
  output_->LimitBuffer(kept_->Share());
}

void Files::RewriteOutputFrom(std::string_view name, std::uint64_t length, Where where) {
  CloseOutput(where);
  auto opened = fs_.Open(name, common::OpenMode::kReadWrite);
  RaiseFault(FileOp::kAppend, opened.fault, where);
  common::File& file = *opened.value;
  RaiseFault(FileOp::kWrite, file.Truncate(length), where);
  RaiseFault(FileOp::kAppend, file.Seek(length), where);
  output_ = WithBuffer<OutputFile>(std::move(opened.value), where, length);
}

void Files::ReplaceOutput(std::string_view name, Where where) {
  CloseOutput(where);
  const InHand in_hand(*this, name);
  auto opened = fs_.OpenReplacement(name);
  RaiseFault(FileOp::kCreate, opened.fault, where);
  output_ = WithBuffer<OutputFile>(std::move(opened.value), where);
  output_name_ = name;
  replaced_name_ = name;
}

// Putting the copy in place takes the old file away: a failure then names it.
void Files::CommitOutput(Where where) {
  const InHand in_hand(*this, replaced_name_);
  output(where).Commit(where);
  CloseOutput(where);
}

InputFile& Files::input(Where where) {
  if (input_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber, where);
  return *input_;
}

OutputFile& Files::output(Where where) {
  if (output_ == nullptr) Raise(ErrorCode::kBadFileNameOrNumber, where);
  return *output_;
}

void Files::CloseInput() {
  if (input_ == nullptr) return;
  input_->Close();
  input_.reset();
}

void Files::CloseOutput(Where where) {
  // Taken out first: after a failed close the file is closed all the same.
  std::unique_ptr<OutputFile> output = std::move(output_);
  if (output == nullptr) return;
  const InHand in_hand(*this, output_name_);
  output->Close(where);
}

void Files::KeepOutput(std::size_t slot, Where where) {
  if (output_ != nullptr) kept_->Keep(slot, std::move(output_), where);
}

bool Files::ResumeOutput(std::size_t slot, Where where) {
  CloseOutput(where);
  output_name_.clear();
  output_ = kept_->Take(slot);
  return output_ != nullptr;
}

void Files::CloseAll(Where where) {
  CloseInput();
  std::unique_ptr<OutputFile> output = std::move(output_);
  FileFault fault = output != nullptr ? output->CloseQuietly() : FileFault::kNone;
  // A fault of file 2 names it; one of a kept file is named by no file.
  const InHand in_hand(*this, fault != FileFault::kNone ? output_name_ : std::string());
  const std::vector<FileFault> kept = kept_->CloseAllQuietly();
  if (fault == FileFault::kNone && !kept.empty()) fault = kept.front();
  RaiseFault(FileOp::kWrite, fault, where);
}

std::vector<ErrorCode> Files::CloseAllForReport() {
  std::vector<ErrorCode> codes;
  CloseInput();
  std::unique_ptr<OutputFile> output = std::move(output_);
  if (output != nullptr) {
    const FileFault fault = output->CloseQuietly();
    if (fault != FileFault::kNone) codes.push_back(CodeForFault(FileOp::kWrite, fault));
  }
  for (FileFault fault : kept_->CloseAllQuietly()) {
    codes.push_back(CodeForFault(FileOp::kWrite, fault));
  }
  return codes;
}

}  // namespace fixer

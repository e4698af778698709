#include "fixer/files.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "fixer/output_cache.h"

namespace fixer {

using common::FileFault;

namespace {

// The appending rule looks for an end-of-file mark in this many last bytes.
constexpr std::uint64_t kMarkWindow = 128;
constexpr std::uint8_t kEndOfFileMark = 26;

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

// Where appending writes: the offset of the first mark in the last 128
// bytes (the file is cut there), else the end. Also tells whether the kept
// data ends inside a line, so that the caller starts a new one first.
struct AppendPoint {
  std::uint64_t offset = 0;
  bool at_mark = false;
  bool ends_inside_line = false;
};

AppendPoint FindAppendPoint(common::File& file, Where where) {
  auto size = file.Size();
  RaiseFault(FileOp::kAppend, size.fault, where);
  const std::uint64_t window_start = size.value > kMarkWindow ? size.value - kMarkWindow : 0;
  // One byte before the window too: the last kept byte when the mark is
  // the window's first byte.
  const std::uint64_t read_start = window_start > 0 ? window_start - 1 : 0;
  std::byte tail[kMarkWindow + 1];
  RaiseFault(FileOp::kAppend, file.Seek(read_start), where);
  const std::size_t count =
      ReadFully(file, std::span(tail, static_cast<std::size_t>(size.value - read_start)), where);

  AppendPoint point{read_start + count, false, false};
  for (std::size_t i = static_cast<std::size_t>(window_start - read_start); i < count; ++i) {
    if (std::to_integer<std::uint8_t>(tail[i]) == kEndOfFileMark) {
      point.offset = read_start + i;
      point.at_mark = true;
      break;
    }
  }
  if (point.offset > 0) {
    const auto last = std::to_integer<std::uint8_t>(
        tail[static_cast<std::size_t>(point.offset - 1 - read_start)]);
    point.ends_inside_line = last != '\r' && last != '\n';
  }
  return point;
}

}  // namespace

InputFile::InputFile(std::unique_ptr<common::File> file)
    : file_(std::move(file)), buffer_(kFileBufferSize) {}

bool InputFile::Fill(Where where) {
  if (at_end_ || file_ == nullptr) return false;
  auto got = file_->Read(std::as_writable_bytes(std::span(buffer_)));
  RaiseFault(FileOp::kRead, got.fault, where);
  pos_ = 0;
  end_ = got.value;
  if (end_ == 0) at_end_ = true;
  return end_ > 0;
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

void Files::OpenInput(std::string_view name, Where where) {
  CloseInput();
  auto opened = fs_.Open(name, common::OpenMode::kRead);
  RaiseFault(FileOp::kOpenRead, opened.fault, where);
  input_ = WithBuffer<InputFile>(std::move(opened.value), where);
}

void Files::CreateOutput(std::string_view name, Where where) {
  CloseOutput(where);
  auto opened = fs_.Open(name, common::OpenMode::kCreate);
  RaiseFault(FileOp::kCreate, opened.fault, where);
  output_ = WithBuffer<OutputFile>(std::move(opened.value), where);
}

void Files::AppendOutput(std::string_view name, Where where) {
  CloseOutput(where);
  auto opened = fs_.Open(name, common::OpenMode::kReadWrite);
  RaiseFault(FileOp::kAppend, opened.fault, where);
  common::File& file = *opened.value;
  const AppendPoint point = FindAppendPoint(file, where);
  // Cut at the mark, so that old bytes after it cannot come back as data
  // behind shorter new lines.
  if (point.at_mark) {
    RaiseFault(FileOp::kWrite, file.Truncate(point.offset), where);
  }
  RaiseFault(FileOp::kAppend, file.Seek(point.offset), where);
  output_ = WithBuffer<OutputFile>(std::move(opened.value), where, point.offset);
  // A new line never continues an old one.
  if (point.ends_inside_line) output_->Write("\r\n", where);
}

void Files::AppendOutputToKeep(std::string_view name, Where where) {
  AppendOutput(name, where);
  output_->LimitBuffer(kept_->Share());
}

void Files::ReplaceOutput(std::string_view name, Where where) {
  CloseOutput(where);
  auto opened = fs_.OpenReplacement(name);
  RaiseFault(FileOp::kCreate, opened.fault, where);
  output_ = WithBuffer<OutputFile>(std::move(opened.value), where);
}

void Files::CommitOutput(Where where) {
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
  if (output != nullptr) output->Close(where);
}

void Files::KeepOutput(std::size_t slot, Where where) {
  if (output_ != nullptr) kept_->Keep(slot, std::move(output_), where);
}

bool Files::ResumeOutput(std::size_t slot, Where where) {
  CloseOutput(where);
  output_ = kept_->Take(slot);
  return output_ != nullptr;
}

void Files::CloseAll(Where where) {
  CloseInput();
  std::unique_ptr<OutputFile> output = std::move(output_);
  FileFault fault = output != nullptr ? output->CloseQuietly() : FileFault::kNone;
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

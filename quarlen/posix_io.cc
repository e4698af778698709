#include "quarlen/posix_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "common/posix_file_system.h"
#include "common/posix_host.h"
#include "quarlen/tty_reports.h"

namespace quarlen {

namespace {

using common::FileFault;
using common::FileResult;

FileFault LastFault() { return common::FaultFromErrno(errno); }

// How long the terminal may take to say where the cursor is; without an
// answer the reports are not drawn.
constexpr std::chrono::milliseconds kCursorReportWait{500};

// An input read with read(): pipes, devices.
class ReadSource : public BlockSource {
 public:
  explicit ReadSource(int fd) : file_(common::FileOfDescriptor(fd)), blocks_(*file_) {}
  FileResult<std::span<const std::byte>> Next() override { return blocks_.Next(); }
  FileFault Close() override { return file_->Close(); }

 private:
  std::unique_ptr<common::File> file_;
  FileBlockSource blocks_;
};

// An ordinary file, seen through a window mapped in turn over the size it
// had when opened; then read on from there, for anything appended since
// (and wherever a mapping is refused).
class MappedSource : public BlockSource {
 public:
  MappedSource(int fd, std::uint64_t size) : fd_(fd), size_(size), reads_(*file_) {}
  ~MappedSource() override { Close(); }
  MappedSource(const MappedSource&) = delete;
  MappedSource& operator=(const MappedSource&) = delete;

  FileResult<std::span<const std::byte>> Next() override {
    Unmap();
    if (offset_ < size_ && !reading_) {
      const auto length =
          static_cast<std::size_t>(std::min<std::uint64_t>(kMapWindow, size_ - offset_));
      // MAP_POPULATE maps the whole window in one go rather than page by
      // page as the scan touches it.
      void* at = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_,
                        static_cast<off_t>(offset_));
      if (at != MAP_FAILED) {
        window_ = static_cast<std::byte*>(at);
        window_size_ = length;
        offset_ += length;
        return {std::span<const std::byte>(window_, length), FileFault::kNone};
      }
    }
    if (!reading_) {
      reading_ = true;
      if (::lseek(fd_, static_cast<off_t>(offset_), SEEK_SET) < 0) {
        return {{}, LastFault()};
      }
    }
    return reads_.Next();
  }

  FileFault Close() override {
    Unmap();
    return file_->Close();
  }

 private:
  void Unmap() {
    if (window_ != nullptr) ::munmap(window_, window_size_);
    window_ = nullptr;
  }

  int fd_;
  std::uint64_t size_;
  std::uint64_t offset_ = 0;
  std::byte* window_ = nullptr;
  std::size_t window_size_ = 0;
  bool reading_ = false;
  std::unique_ptr<common::File> file_ = common::FileOfDescriptor(fd_);
  FileBlockSource reads_;
};

RunOutcome Failed(RunFailure failure, FileFault fault) {
  RunOutcome outcome;
  outcome.failure = failure;
  outcome.fault = fault;
  return outcome;
}

// An input whose first block is read at once, so that an input that opens
// but cannot be read (a directory, a failing device) is known before the
// output is created, which would empty an existing one.
class FirstBlockRead : public BlockSource {
 public:
  explicit FirstBlockRead(std::unique_ptr<BlockSource> source)
      : source_(std::move(source)), first_(source_->Next()) {}
  const FileResult<std::span<const std::byte>>& first() const { return first_; }
  FileResult<std::span<const std::byte>> Next() override {
    if (first_taken_) return source_->Next();
    first_taken_ = true;
    return first_;
  }
  FileFault Close() override { return source_->Close(); }

 private:
  std::unique_ptr<BlockSource> source_;
  FileResult<std::span<const std::byte>> first_;
  bool first_taken_ = false;
};

}  // namespace

OpenedFiles OpenConversionFiles(const FileNames& names) {
  OpenedFiles files;
  const int in = ::open(names.input.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    files.outcome = Failed(RunFailure::kOpenInput, LastFault());
    return files;
  }
  struct stat in_stat;
  const bool ordinary = ::fstat(in, &in_stat) == 0 && S_ISREG(in_stat.st_mode);
  if (ordinary) {
    files.input = std::make_unique<MappedSource>(
        in, static_cast<std::uint64_t>(in_stat.st_size));
  } else {
    files.input = std::make_unique<ReadSource>(in);
  }

  // Creating the output would empty the input before a byte of it is read.
  // Only ordinary files are compared: a device or a pipe under both names
  // (/dev/null, say) loses nothing.
  struct stat out_stat;
  if (ordinary && ::stat(names.output.c_str(), &out_stat) == 0 &&
      in_stat.st_dev == out_stat.st_dev && in_stat.st_ino == out_stat.st_ino) {
    files.outcome = Failed(RunFailure::kSameFile, FileFault::kNone);
    return files;
  }

  auto input = std::make_unique<FirstBlockRead>(std::move(files.input));
  if (!input->first().ok()) {
    files.outcome = Failed(RunFailure::kRead, input->first().fault);
    files.input = std::move(input);
    return files;
  }
  files.input = std::move(input);

  const int out = ::open(names.output.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    files.outcome = Failed(RunFailure::kCreateOutput, LastFault());
    return files;
  }
  files.output = common::FileOfDescriptor(out);
  return files;
}

std::optional<std::string> FdLineSource::ReadLine() {
  for (;;) {
    if (auto line = lines_.Next(at_end_)) return line;
    if (at_end_) return std::nullopt;
    char buffer[4096];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      at_end_ = true;
    } else {
      lines_.Append(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
  }
}

std::unique_ptr<LineSource> OpenStandardInputLines() {
  return std::make_unique<FdLineSource>(STDIN_FILENO);
}

std::unique_ptr<ReportBoard> OpenReportBoard(common::HostConsole& console) {
  common::Tty* tty = console.parts().tty.get();
  if (tty != nullptr) {
    if (const auto at = tty->QueryCursorPosition(kCursorReportWait)) {
      return std::make_unique<TtyReportBoard>(
          [tty](std::string_view bytes) { tty->Write(bytes); }, at->row);
    }
  }
  return std::make_unique<NoReportBoard>();
}

void KeepRunningOnClosedOutput() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace quarlen

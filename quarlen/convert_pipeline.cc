#include "quarlen/convert_pipeline.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/worker_thread.h"

namespace quarlen {

namespace {

constexpr int kRead = 0;
constexpr int kScan = 1;
constexpr int kWrite = 2;
constexpr int kStages = 3;

// What a stage did with a block: passed it on, passed it on as the last one,
// or stopped without it.
enum class Step { kPass, kPassLast, kStop };

// The hand-over between the stages: how many blocks each has done, and
// which have stopped. A stage takes block n once the stage before has done
// it (the reading: once the writing has freed its buffer); a stage that
// stops lets the later stages finish the blocks it passed on and makes the
// earlier ones stop at once, since nothing they do would be used.
class Handover {
 public:
  explicit Handover(std::size_t depth) : depth_(depth) {}

  // Waits until `stage` may take block `block`; false when it is to stop.
  bool Wait(int stage, std::uint64_t block) {
    std::unique_lock lock(mutex_);
    for (;;) {
      for (int later = stage + 1; later < kStages; ++later) {
        if (stopped_[later]) return false;
      }
      if (stage == kRead) {
        if (done_[kWrite] + depth_ > block) return true;
      } else {
        if (done_[stage - 1] > block) return true;
        if (stopped_[stage - 1]) return false;
      }
      changed_.wait(lock);
    }
  }

  void Done(int stage) {
    {
      const std::lock_guard lock(mutex_);
      ++done_[stage];
    }
    changed_.notify_all();
  }

  void Stop(int stage) {
    {
      const std::lock_guard lock(mutex_);
      stopped_[stage] = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<std::uint64_t, kStages> done_{};
  std::array<bool, kStages> stopped_{};
  std::size_t depth_;
};

class Flow {
 public:
  Flow(BlockSource& input, OutputLines& output, ReportBoard& board, CsvScanState& scan,
       ConversionBuffers& buffers)
      : input_(input),
        output_(output),
        board_(board),
        scan_(scan),
        buffers_(buffers),
        sizes_(buffers.blocks.size()),
        handover_(buffers.blocks.size()) {}

  // Runs the stages `first` to `last` on each block in turn, until each of
  // them has stopped.
  void RunStages(int first, int last) {
    std::array<bool, kStages> over{};
    for (std::uint64_t block = 0;; ++block) {
      bool any_left = false;
      for (int stage = first; stage <= last; ++stage) {
        if (over[stage]) continue;
        if (!handover_.Wait(stage, block)) {
          over[stage] = true;
          handover_.Stop(stage);
          continue;
        }
        const Step step = Take(stage, block % buffers_.blocks.size());
        if (step != Step::kStop) handover_.Done(stage);
        if (step != Step::kPass) {
          over[stage] = true;
          handover_.Stop(stage);
        }
        any_left = any_left || !over[stage];
      }
      if (!any_left) return;
    }
  }

  BlocksEnd End() const {
    if (write_fault_ != common::FileFault::kNone) return {RunFailure::kWrite, write_fault_};
    // A read that failed beyond the SUB was a read ahead: the data had ended.
    if (read_fault_ != common::FileFault::kNone && !scan_.end_of_data) {
      return {RunFailure::kRead, read_fault_};
    }
    return {};
  }

 private:
  // What the stages note of a block.
  struct Sizes {
    std::size_t read = 0;       // input bytes
    std::size_t converted = 0;  // output bytes
    std::uint64_t records = 0;  // records ended once it is written
  };

  Step Take(int stage, std::size_t slot) {
    ConversionBuffers::Block& block = buffers_.blocks[slot];
    Sizes& sizes = sizes_[slot];
    switch (stage) {
      case kRead: {
        const auto got = input_.Read(block.input);
        if (!got.ok()) read_fault_ = got.fault;
        if (!got.ok() || got.value == 0) return Step::kStop;
        sizes.read = got.value;
        return Step::kPass;
      }
      case kScan:
        sizes.converted = ReadCsvRecord(
            scan_, std::span<const std::byte>(block.input).first(sizes.read), block.output);
        sizes.records = scan_.records;
        return scan_.end_of_data ? Step::kPassLast : Step::kPass;
      default:
        write_fault_ =
            output_.Write(std::span<const std::byte>(block.output).first(sizes.converted));
        if (write_fault_ != common::FileFault::kNone) return Step::kStop;
        board_.Progress(ProgressCount(sizes.records));
        return Step::kPass;
    }
  }

  BlockSource& input_;
  OutputLines& output_;
  ReportBoard& board_;
  CsvScanState& scan_;
  ConversionBuffers& buffers_;
  std::vector<Sizes> sizes_;
  common::FileFault read_fault_ = common::FileFault::kNone;   // the reading's
  common::FileFault write_fault_ = common::FileFault::kNone;  // the writing's
  Handover handover_;
};

}  // namespace

BlocksEnd ConvertBlocks(BlockSource& input, OutputLines& output, ReportBoard& board,
                        CsvScanState& scan, ConversionBuffers& buffers) {
  Flow flow(input, output, board, scan, buffers);
  // The reading and the scan move to a worker thread; the writing stays on
  // this one, which takes the signals that end the program, so that one
  // that comes during a write waits for its end as with one thread. When
  // the system gives no thread, this one does it all.
  int first = kRead;
  std::thread reader;
  if (buffers.shape.threads >= 2) {
    try {
      reader = common::StartWorkerThread([&flow] { flow.RunStages(kRead, kScan); });
      first = kWrite;
    } catch (const std::system_error&) {
    }
  }
  flow.RunStages(first, kWrite);
  if (reader.joinable()) reader.join();
  return flow.End();
}

}  // namespace quarlen

#include "quarlen/convert_pipeline.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "common/worker_thread.h"

namespace quarlen {

namespace {

// A block is scanned in two parts. Its body, from CsvSettledStart on, goes
// the same way whatever the blocks before it left, so any thread scans it
// from the fresh state as soon as the block is read; its head, in front of
// that, needs the state the block before left, and is scanned by the
// writing thread in file order just before the block is written. The head
// is the rest of the record that runs in from the block before and, at
// most, the record behind it: a line or two.
struct Scanned {
  std::size_t read = 0;      // input bytes
  std::size_t head = 0;      // input bytes in front of the body
  std::size_t body_at = 0;   // where the body's output starts in the block's output
  std::size_t body_out = 0;  // output bytes of the body
  CsvScanState body;         // the state after the body, scanned from the fresh state
  std::uint64_t number = 0;  // the block's number in the file, plus one: 0 for none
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
        scanned_(buffers.blocks.size()) {}

  // Reads the next block and scans its body. False when there is nothing
  // more to read: the input ended, a read failed, the data ended in a block
  // read before, or the writing stopped.
  bool ReadAndScan() {
    std::uint64_t number = 0;
    std::size_t got = 0;
    {
      // The reads go one at a time and in order: a block number is taken
      // only by the thread about to read it.
      const std::lock_guard reading(read_mutex_);
      {
        std::unique_lock lock(mutex_);
        if (!Over(next_read_) && next_read_ >= written_ + Depth()) {
          // Every slot is taken: the writing is behind. Waiting for a few
          // slots rather than one lets the writing thread wake a reader
          // once per few blocks, not after every write.
          wake_at_ = next_read_ - Depth() + Refill();
          freed_.wait(lock, [&] { return Over(next_read_) || written_ >= wake_at_; });
          wake_at_ = kNobodyWaits;
        }
        if (Over(next_read_)) return false;
        number = next_read_++;
      }
      const auto result = input_.Read(Block(number).input);
      if (!result.ok() || result.value == 0) {
        const std::lock_guard lock(mutex_);
        if (!result.ok()) read_fault_ = result.fault;
        EndReadingAt(number);
        return false;
      }
      got = result.value;
    }
    Scanned done = ScanBody(number, got);
    const std::lock_guard lock(mutex_);
    // Nothing after a SUB is data: blocks behind the one that holds it are
    // not read.
    if (HoldsSub(number, done)) EndReadingAt(number + 1);
    scanned_[Slot(number)] = done;
    ready_.notify_all();
    return true;
  }

  // Waits for the next block, scans its head, writes it and reports. False
  // when the run is over: no block is left, the data ended or the write
  // failed; the reading then stops too.
  bool WriteNext() {
    const std::uint64_t number = written_;
    Scanned block;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock,
                  [&] { return scanned_[Slot(number)].number == number + 1 || Over(number); });
      if (scanned_[Slot(number)].number != number + 1) return false;
      block = scanned_[Slot(number)];
    }
    const std::span<const std::byte> bytes = Finish(number, block);
    write_fault_ = output_.Write(bytes);
    const bool go_on = write_fault_ == common::FileFault::kNone && !scan_.end_of_data;
    if (write_fault_ == common::FileFault::kNone) board_.Progress(ProgressCount(scan_.records));
    const std::lock_guard lock(mutex_);
    ++written_;
    if (!go_on) stopped_ = true;
    if (!go_on || written_ >= wake_at_) freed_.notify_all();
    return go_on;
  }

  // Ends the reading for good (the run is over), so that no thread waits.
  void Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    freed_.notify_all();
    ready_.notify_all();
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
  std::size_t Depth() const { return buffers_.blocks.size(); }
  std::size_t Slot(std::uint64_t number) const { return number % Depth(); }
  // The slots a reader that found none free waits for: one per worker, as
  // far as the blocks in flight leave room for them.
  std::size_t Refill() const {
    return std::max<std::size_t>(1, std::min<std::size_t>(buffers_.shape.threads - 1, Depth() / 2));
  }
  ConversionBuffers::Block& Block(std::uint64_t number) { return buffers_.blocks[Slot(number)]; }

  // With the mutex held: no block `number` is to come.
  bool Over(std::uint64_t number) const { return stopped_ || (read_end_ && number >= *read_end_); }
  void EndReadingAt(std::uint64_t number) {
    read_end_ = std::min(read_end_.value_or(number), number);
    freed_.notify_all();
    ready_.notify_all();
  }

  Scanned ScanBody(std::uint64_t number, std::size_t got) {
    ConversionBuffers::Block& block = Block(number);
    const std::span<const std::byte> input = std::span<const std::byte>(block.input).first(got);
    Scanned done;
    done.number = number + 1;
    done.read = got;
    done.head = CsvSettledStart(input);
    // The head's output goes in front of the body's, where it has room
    // enough (Finish moves it up against the body).
    done.body_at = CsvOutputBound(done.head);
    done.body_out = ConvertCsvBlock(done.body, input.subspan(done.head),
                                    std::span(block.output).subspan(done.body_at));
    return done;
  }

  // Whether the block holds a SUB: in its body (the scan met it) or in a
  // head that takes the whole block (the settled start stops at a SUB).
  bool HoldsSub(std::uint64_t number, const Scanned& done) {
    if (done.body.end_of_data) return true;
    if (done.head < done.read) return false;
    const std::span<const std::byte> head =
        std::span<const std::byte>(Block(number).input).first(done.head);
    return std::find(head.begin(), head.end(), std::byte{kCsvSub}) != head.end();
  }

  // Scans the block's head with the run's state, carries the state past the
  // body and returns the block's converted bytes.
  std::span<const std::byte> Finish(std::uint64_t number, const Scanned& block) {
    ConversionBuffers::Block& buffers = Block(number);
    const std::size_t head_out = ConvertCsvBlock(
        scan_, std::span<const std::byte>(buffers.input).first(block.head), buffers.output);
    const std::size_t start = block.body_at - head_out;
    std::memmove(buffers.output.data() + start, buffers.output.data(), head_out);
    const std::span<const std::byte> converted(buffers.output);
    if (scan_.end_of_data || block.head == block.read) return converted.subspan(start, head_out);
    // The head ends with a line end that ends a record: the run's state is
    // now the fresh one the body was scanned from.
    assert(!scan_.in_quotes && !scan_.record_open);
    const std::uint64_t records = scan_.records + block.body.records;
    scan_ = block.body;
    scan_.records = records;
    return converted.subspan(start, head_out + block.body_out);
  }

  static constexpr std::uint64_t kNobodyWaits = ~std::uint64_t{0};

  BlockSource& input_;
  OutputLines& output_;
  ReportBoard& board_;
  CsvScanState& scan_;  // the writing thread's
  ConversionBuffers& buffers_;
  common::FileFault write_fault_ = common::FileFault::kNone;  // the writing thread's

  std::mutex read_mutex_;                  // held by the thread that reads
  std::mutex mutex_;                       // guards what follows
  std::condition_variable freed_;          // a block written, or the reading or the run ended
  std::condition_variable ready_;          // a block scanned, or the reading or the run ended
  std::vector<Scanned> scanned_;           // by slot
  std::uint64_t next_read_ = 0;            // the next block to read
  std::uint64_t written_ = 0;              // blocks written (their slots free)
  std::uint64_t wake_at_ = kNobodyWaits;   // the blocks written that a waiting reader wants
  std::optional<std::uint64_t> read_end_;  // blocks that the data has, once known
  bool stopped_ = false;                   // the run is over
  common::FileFault read_fault_ = common::FileFault::kNone;
};

}  // namespace

BlocksEnd ConvertBlocks(BlockSource& input, OutputLines& output, ReportBoard& board,
                        CsvScanState& scan, ConversionBuffers& buffers) {
  Flow flow(input, output, board, scan, buffers);
  // The reading and the scans move to worker threads; the writing stays on
  // this one, which takes the signals that end the program, so that one
  // that comes during a write waits for its end as with one thread. When
  // the system gives no thread, this one does it all, block after block.
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < buffers.shape.threads; ++i) {
    try {
      workers.push_back(common::StartWorkerThread([&flow] {
        while (flow.ReadAndScan()) {
        }
      }));
    } catch (const std::system_error&) {
      break;
    }
  }
  if (workers.empty()) {
    while (flow.ReadAndScan() && flow.WriteNext()) {
    }
  } else {
    while (flow.WriteNext()) {
    }
  }
  flow.Stop();
  for (std::thread& worker : workers) worker.join();
  return flow.End();
}

}  // namespace quarlen

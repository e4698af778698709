#include "common/worker_thread.h"

namespace common {

// The console's Ctrl+C and Ctrl+Break reach a handler thread of their own
// and file writes hold nothing off, so a plain thread serves.
std::thread StartWorkerThread(std::function<void()> work) { return std::thread(std::move(work)); }

}  // namespace common

#include <pthread.h>
#include <signal.h>

#include "common/worker_thread.h"
#include "host/posix_signals.h"

namespace common {

std::thread StartWorkerThread(std::function<void()> work) {
  // A new thread starts with its creator's signal mask: it is made while
  // the ending signals are blocked here, and keeps them blocked.
  const EndingSignalsHeld held;
  return std::thread(std::move(work));
}

}  // namespace common

/*
 * Blocks the ending signals per thread and puts back the saved mask, so nested holds release with
 * the outermost.
 */
#include "host/posix_signals.h"

#include <pthread.h>

namespace common {

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  ForEachEndingSignal([&ending](int number) { sigaddset(&ending, number); });
  pthread_sigmask(SIG_BLOCK, &ending, &found_);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &found_, nullptr); }

}  // namespace common

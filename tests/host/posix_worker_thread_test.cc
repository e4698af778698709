#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include "common/worker_thread.h"
#include "host/posix_signals.h"

namespace common {
namespace {

bool Blocked(int number) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, number) == 1;
}

// The ending signals go to the thread that writes the files, never to a
// worker; the starting thread's own mask is as it was.
TEST(WorkerThreadTest, TheEndingSignalsNeverReachAWorker) {
  ASSERT_FALSE(Blocked(SIGTERM));
  bool all_blocked = false;
  bool others_open = false;
  std::thread worker = StartWorkerThread([&] {
    all_blocked = true;
    for (int number : kEndingSignals) all_blocked = all_blocked && Blocked(number);
    others_open = !Blocked(SIGWINCH) && !Blocked(SIGCHLD);
  });
  worker.join();
  EXPECT_TRUE(all_blocked);
  EXPECT_TRUE(others_open);
  for (int number : kEndingSignals) EXPECT_FALSE(Blocked(number)) << number;
}

}  // namespace
}  // namespace common

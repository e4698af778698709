#include "host/posix_session.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "host/posix_signals.h"

namespace common {
namespace {

bool Caught(int number) {
  struct sigaction now {};
  sigaction(number, nullptr, &now);
  return (now.sa_flags & SA_SIGINFO) != 0 && now.sa_sigaction != nullptr;
}

bool Default(int number) {
  struct sigaction now {};
  sigaction(number, nullptr, &now);
  return (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL;
}

// Whether this system lets a thread hold `number` back at all: an emulator
// may keep the highest real-time signals for itself (qemu-user does), so
// that no mask ever holds them, and none reaches the program either.
bool Blockable(int number) {
  sigset_t one, found;
  sigemptyset(&one);
  sigaddset(&one, number);
  pthread_sigmask(SIG_BLOCK, &one, &found);
  sigset_t now;
  pthread_sigmask(SIG_SETMASK, &found, &now);
  return sigismember(&now, number) == 1;
}

// Every signal whose default action ends the process is caught while a
// session lives, headless too, and has its own action back afterwards;
// the writes that hold them (all but those to an ordinary file while the
// session catches them) hold every one of them back.
TEST(TerminalSessionTest, EveryEndingSignalIsCaughtAndHeldDuringWrites) {
  std::vector<int> ending;
  ForEachEndingSignal([&ending](int number) { ending.push_back(number); });
  for (int number : {SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGVTALRM, SIGSYS, SIGTRAP}) {
    EXPECT_NE(ending.end(), std::find(ending.begin(), ending.end(), number)) << strsignal(number);
  }
#ifdef SIGRTMIN
  EXPECT_NE(ending.end(), std::find(ending.begin(), ending.end(), SIGRTMAX));
#endif
  for (int number : ending) ASSERT_TRUE(Default(number)) << strsignal(number);
  EXPECT_FALSE(EndingSignalsCaught());
  {
    TerminalSession session(nullptr, TerminalSession::Mode::kRawKeys);
    for (int number : ending) EXPECT_TRUE(Caught(number)) << strsignal(number);
    EXPECT_TRUE(EndingSignalsCaught());
    const EndingSignalsHeld held;
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (int number : ending) {
      if (Blockable(number)) {
        EXPECT_EQ(1, sigismember(&mask, number)) << strsignal(number);
      }
    }
    EXPECT_EQ(0, sigismember(&mask, SIGWINCH));
  }
  for (int number : ending) EXPECT_TRUE(Default(number)) << strsignal(number);
  EXPECT_FALSE(EndingSignalsCaught()) << "the writes hold them again";
}

void OwnHandler(int) {}

// A signal the program handles itself before the session (a profiler's
// SIGPROF) keeps its handler: it was not going to end the process.
TEST(TerminalSessionTest, AnEndingSignalHandledBeforeKeepsItsHandler) {
  struct sigaction own {};
  own.sa_handler = OwnHandler;
  sigemptyset(&own.sa_mask);
  struct sigaction found {};
  ASSERT_EQ(0, sigaction(SIGPROF, &own, &found));
  {
    TerminalSession session(nullptr, TerminalSession::Mode::kRawKeys);
    struct sigaction now {};
    sigaction(SIGPROF, nullptr, &now);
    EXPECT_EQ(&OwnHandler, now.sa_handler);
    EXPECT_TRUE(Caught(SIGUSR1));
  }
  sigaction(SIGPROF, &found, nullptr);
}

}  // namespace
}  // namespace common

#pragma once
// The signals that end a program from outside, and holding them back while
// a file is written, so that what a signal leaves on disk is whole writes.

#include <signal.h>

namespace common {

// Every signal whose default action ends the process (or ends it with a
// core dump), when it is sent from outside: a stop of a service, a hang-up,
// the interrupt and quit keys of a terminal in its normal mode, a limit of
// processor time (ulimit -t), the user's own and the timers' signals, and
// the old or Linux-only ones where the system has them. The real-time
// signals are among them too (ForEachEndingSignal). Not among them: SIGKILL
// and SIGSTOP, which no program can catch; SIGABRT and the faults (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL), which come from the program itself; SIGPIPE and
// SIGXFSZ, which the programs ignore so that the write fails and is
// reported.
inline constexpr int kEndingSignals[] = {
    SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT,   SIGXCPU, SIGUSR1,
    SIGUSR2,   SIGALRM, SIGPROF, SIGVTALRM, SIGSYS,  SIGTRAP,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

// Calls `each(number)` for every signal of kEndingSignals, then for every
// real-time signal (whose numbers are known only when the program runs).
template <typename Each>
void ForEachEndingSignal(Each each) {
  for (int number : kEndingSignals) each(number);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) each(number);
#endif
}

// While it lives, the ending signals are blocked for the calling thread; a
// signal that arrives meanwhile takes effect when it goes, after the write
// it guarded. The mask found is put back.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t found_;
};

}  // namespace common

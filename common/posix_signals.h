#pragma once
// The signals that end a program from outside, and holding them back while
// a file is written, so that what a signal leaves on disk is whole writes.

#include <signal.h>

namespace common {

// Sent from outside to end the program (a stop of a service, a timeout, a
// hang-up, the interrupt and quit keys of a terminal in its normal mode).
inline constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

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

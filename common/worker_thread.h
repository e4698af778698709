#pragma once
// A thread that works beside the program's main thread and never takes the
// signals sent to end the program: those reach the threads that were there
// before it, so that the thread that writes the files decides, as in a
// program of one thread, when such a signal takes effect (on POSIX the file
// writes hold it off until they are done). The same on every platform;
// each implements it once (host/posix_worker_thread.cc,
// host/windows_worker_thread.cc; a new host adds host/NAME_worker_thread.cc).

#include <functional>
#include <thread>

namespace common {

// Starts `work` on a new thread; throws std::system_error as std::thread
// does when the system gives no thread.
std::thread StartWorkerThread(std::function<void()> work);

}  // namespace common

#pragma once
// The host system as the two mains see it: the console and its terminal
// session, the file system, the command processor and the standard streams.
// The header is the same on every platform; each platform implements it
// once (common/posix_host.cc on POSIX), and the mains reach the host through
// nothing else, so that they hold no platform header and no #ifdef.

#include <memory>
#include <string_view>

#include "common/command.h"
#include "common/console.h"
#include "common/file_system.h"

namespace common {

enum class ConsoleMode {
  kRawKeys,  // keys one by one, the screen model shown (the quote converter)
  kCooked,   // the terminal's mode as found; only the cursor is hidden; a
             // job not in the terminal's foreground gets no terminal
};

// The host's console for the whole run; it owns the terminal session. The
// constructor takes the controlling terminal in `mode` and hides the
// cursor; without a terminal (cron, CI) it is headless: nothing is shown
// and no key comes. The destructor gives the terminal back as it was found,
// the cursor visible, and so does every end by signal. One at a time.
class HostConsole {
 public:
  explicit HostConsole(ConsoleMode mode);
  ~HostConsole();
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  // The quote converter's console (kRawKeys only). Its screen is shown
  // exactly once more when the HostConsole ends.
  Console& console();

  // What the platform's layer keeps (the terminal, its session, the
  // console), defined by that layer (common/posix_host.h) for its own files.
  struct Parts;
  Parts& parts() { return *parts_; }

 private:
  std::unique_ptr<Parts> parts_;
};

// The host's file system: names as common/file_system.h describes them.
std::unique_ptr<FileSystem> OpenHostFileSystem();

// The host's command processor (common/command.h).
std::unique_ptr<CommandProcessor> OpenHostCommandProcessor();

// Write all of `bytes` to standard output or standard error, as they are.
// A failure is ignored: there is nowhere left to report it.
void WriteStandardOutput(std::string_view bytes);
void WriteStandardError(std::string_view bytes);

// True when standard input, or standard output, is the console (a
// terminal), not a file or pipe.
bool StandardInputIsConsole();
bool StandardOutputIsConsole();

}  // namespace common

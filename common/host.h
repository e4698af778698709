#pragma once
// The host system as the two mains see it: fixer's screen console, quarlen's
// report line, the file system, the command processor and the standard
// streams. The header is the same on every platform; each platform
// implements it once (host/posix_host.cc, host/windows_host.cc; a new
// host adds host/NAME_host.cc), and the mains reach the host through
// nothing else, so that they hold no platform header and no #ifdef.

#include <memory>
#include <string_view>

#include "common/command.h"
#include "common/console.h"
#include "common/file_system.h"

namespace common {

// fixer's console for the whole run; it owns the terminal session. The
// constructor takes the controlling terminal for keys one by one (raw mode)
// and hides the cursor; without a terminal (cron, CI) it is headless:
// nothing is shown and no key comes. The destructor shows the screen
// exactly once more and gives the terminal back as it was found, the
// cursor visible, and so does every end by signal.
// REQUIRES: no other HostScreenConsole or HostReportLine exists (the
// session's saved terminal state is the one piece of global state).
class HostScreenConsole {
 public:
  HostScreenConsole();
  ~HostScreenConsole();
  HostScreenConsole(const HostScreenConsole&) = delete;
  HostScreenConsole& operator=(const HostScreenConsole&) = delete;

  Console& console();

 private:
  // What the host keeps (the terminal, its session, the console), defined
  // in the host's own file and reachable from nowhere else.
  struct Held;
  std::unique_ptr<Held> held_;
};

// quarlen's line of reports on the terminal for the whole run; it owns the
// terminal session. The terminal keeps its mode as found and only the
// cursor is hidden; a job not in the terminal's foreground, and a run
// without a terminal, get an inert line: shown() false, nothing painted.
// The destructor gives the terminal back as it was found, the cursor
// visible, and so does every end by signal.
// REQUIRES: no other HostReportLine or HostScreenConsole exists.
class HostReportLine {
 public:
  HostReportLine();
  ~HostReportLine();
  HostReportLine(const HostReportLine&) = delete;
  HostReportLine& operator=(const HostReportLine&) = delete;

  // True when there is a terminal to paint the reports on.
  bool shown() const;
  // Paints `text` (code page 437) on the cursor's row from column 4 in black
  // on green, the cursor left where it stands. False when nothing reached
  // the terminal (the run is not in its foreground now, or no terminal).
  bool Paint(std::string_view text);
  // Moves the cursor to the start of the next line (kLineForTheShell), so
  // that what follows gets a line of its own. False as for Paint.
  bool EndLine();

 private:
  // What the host keeps (the terminal and its session), as above.
  struct Held;
  std::unique_ptr<Held> held_;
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

// The command processor on POSIX: fork and exec, and wait like system().

#include "host/posix_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/batch_text.h"
#include "host/posix_calls.h"
#include "host/posix_file_system.h"

namespace common {

namespace {

constexpr const char* kDefaultProcessor = "/bin/sh";

std::string Processor() {
  const char* comspec = std::getenv("COMSPEC");
  return comspec != nullptr && *comspec != '\0' ? comspec : kDefaultProcessor;
}

// A ".bat" file of the current directory (any letter case), as it is
// spelled on disk; empty when the word names none.
std::string BatchFile(std::string_view word) {
  const std::string name = PosixFileSystem().Resolve(word);
  struct stat st;
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return name;
}

std::optional<std::string> ReadWholeFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(bytes).str();
}

// `text` as one word of the shell, inside single quotes.
std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// A private copy of a script in the temporary folder, removed when it goes.
class PrivateCopy {
 public:
  PrivateCopy() = default;
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  ~PrivateCopy() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // Writes `text` to a new file only this user may read; false on failure.
  bool Write(std::string_view text) {
    const char* folder = std::getenv("TMPDIR");
    std::string path =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/fixer-batch-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return false;
    path_ = path;
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
      const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      ok = wrote > 0;
      if (ok) done += static_cast<std::size_t>(wrote);
    }
    return ::close(fd) == 0 && ok;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The largest script passed as one argument; Linux takes up to 128 KiB.
constexpr std::size_t kLargestArgument = 64 * 1024;

// How the processor is started for a command.
struct Launch {
  std::vector<std::string> args;
  PrivateCopy copy;       // of a large script, read by the processor
  bool not_text = false;  // a batch file that holds a NUL byte: run nothing
  bool no_copy = false;   // the private copy could not be written
};

// The script of a batch file as the processor runs it, when it is not the
// file as it stands: cut at its first byte 26 and, for one kept with CR LF
// line ends (as DOS files are), the CR of each line end removed, since a
// POSIX shell would take it for a part of the command. A script small
// enough to pass as one argument runs through "-c" with its text; a larger
// one through "-c" with ". COPY", a private copy of it. The file's name is
// the script's name ($0) either way.
void AddScript(Launch& launch, const std::string& file) {
  const std::optional<std::string> bytes = ReadWholeFile(file);
  if (!bytes) return;  // the processor reports what it cannot read
  const BatchText text = BatchTextOf(*bytes);
  if (text.holds_nul) {
    launch.not_text = true;
    return;
  }
  std::string script = WithoutCarriageReturns(text.script);
  if (script.size() == bytes->size()) return;  // runs as it is
  launch.args.push_back("-c");
  if (script.size() <= kLargestArgument) {
    launch.args.push_back(std::move(script));
  } else if (launch.copy.Write(script)) {
    launch.args.push_back(". " + ShellQuoted(launch.copy.path()));
  } else {
    launch.no_copy = true;
  }
}

// The processor's arguments: none for a session; a batch file of the
// current directory runs as the processor's script, which needs neither
// execute rights nor PATH (AddScript); anything else goes through "-c", so
// a missing batch file draws the processor's own message.
void Prepare(Launch& launch, const std::string& processor, std::string_view command) {
  launch.args.push_back(processor);
  if (SplitWords(command).empty()) return;
  if (const std::optional<BatchCall> call = BatchCallOf(command)) {
    if (std::string file = BatchFile(call->file); !file.empty()) {
      AddScript(launch, file);
      launch.args.push_back(std::move(file));
      launch.args.insert(launch.args.end(), call->arguments.begin(), call->arguments.end());
      return;
    }
  }
  launch.args.push_back("-c");
  launch.args.emplace_back(command);
}

CommandOutcome OutcomeOfErrno(int error_number) {
  switch (error_number) {
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return CommandOutcome::kNoMemory;
    default: return CommandOutcome::kCannotStart;
  }
}

// The parent ignores the keyboard's interrupt and quit while the child
// runs, as system() does; the child gets the default back.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &saved_int_);
    ::sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~IgnoreInterrupts() {
    ::sigaction(SIGINT, &saved_int_, nullptr);
    ::sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(char* const* argv, int report_fd) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGINT, &standard, nullptr);
  ::sigaction(SIGQUIT, &standard, nullptr);
  // Ignored in the parent; an ignored signal would stay ignored across exec.
  ::sigaction(SIGPIPE, &standard, nullptr);
  ::sigaction(SIGXFSZ, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execvp(argv[0], argv);
  const int error_number = errno;
  // The pipe is closed on a successful exec; a failure sends its errno.
  ssize_t ignored = ::write(report_fd, &error_number, sizeof error_number);
  (void)ignored;
  ::_exit(127);
}

// The errno the child sent before it gave up, or 0 when the exec worked.
int ReadExecError(int fd) {
  int error_number = 0;
  ssize_t got;
  do {
    got = ::read(fd, &error_number, sizeof error_number);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof error_number) ? error_number : 0;
}

// The child's exit status; 128 + the signal that ended it, as a shell says.
std::uint32_t WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 0;
}

}  // namespace

CommandResult ShellCommandProcessor::Run(std::string_view command) {
  Launch launch;
  Prepare(launch, Processor(), command);
  if (launch.not_text) return CommandOutcome::kNotText;
  if (launch.no_copy) return CommandOutcome::kCannotStart;
  std::vector<char*> argv;
  for (const std::string& arg : launch.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (PipeCloseOnExec(report) != 0) return OutcomeOfErrno(errno);
  IgnoreInterrupts ignore;
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error_number = errno;
    ::close(report[0]);
    ::close(report[1]);
    return OutcomeOfErrno(error_number);
  }
  if (pid == 0) ExecChild(argv.data(), report[1]);
  ::close(report[1]);
  const int exec_error = ReadExecError(report[0]);
  ::close(report[0]);
  const std::uint32_t status = WaitFor(pid);
  if (exec_error != 0) return OutcomeOfErrno(exec_error);
  return CommandResult(CommandOutcome::kRan, status);
}

}  // namespace common

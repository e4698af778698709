// The command processor on POSIX: fork and exec, and wait like system().

#include "common/posix_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/posix_calls.h"
#include "common/posix_file_system.h"

namespace common {

namespace {

constexpr const char* kDefaultProcessor = "/bin/sh";

std::string Processor() {
  const char* comspec = std::getenv("COMSPEC");
  return comspec != nullptr && *comspec != '\0' ? comspec : kDefaultProcessor;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

bool EndsWithBat(std::string_view word) {
  return word.size() >= 4 && FoldNameCase(word.substr(word.size() - 4)) == ".bat";
}

// A ".bat" file of the current directory (any letter case), as it is
// spelled on disk; empty when the word names none.
std::string BatchFile(std::string_view word) {
  if (!EndsWithBat(word) || word.find('/') != std::string_view::npos) return {};
  const std::string name = PosixFileSystem().Resolve(word);
  struct stat st;
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return name;
}

// A batch file written with CR LF line ends, as the script that the
// processor should run: the CR of each line end removed, since a POSIX
// shell would take it for a part of the command. Empty when the file has no
// CR LF (it then runs as it is). A file small enough to pass as one
// argument is its own text; a larger one is read by the processor itself
// through a short script that removes the CRs as it reads.
std::string TextWithoutCarriageReturns(const std::string& script) {
  constexpr std::size_t kLargest = 64 * 1024;
  std::ifstream in(script, std::ios::binary);
  std::string text(kLargest + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.find("\r\n") == std::string::npos) return {};
  if (text.size() > kLargest) return "eval \"$(sed 's/\r$//' \"$0\")\"";
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  }
  return plain;
}

// The processor's arguments: none for a session; a batch file of the
// current directory runs as the processor's script, which needs neither
// execute rights nor PATH (one with CR LF line ends runs through "-c" with
// its text, the file's name as the script's name); anything else goes
// through "-c", so a missing batch file draws the processor's own message.
std::vector<std::string> Arguments(const std::string& processor, std::string_view command) {
  std::vector<std::string> args{processor};
  std::vector<std::string> words = SplitWords(command);
  if (words.empty()) return args;
  if (std::string script = BatchFile(words[0]); !script.empty()) {
    if (std::string text = TextWithoutCarriageReturns(script); !text.empty()) {
      args.push_back("-c");
      args.push_back(std::move(text));
    }
    args.push_back(script);
    args.insert(args.end(), words.begin() + 1, words.end());
    return args;
  }
  args.push_back("-c");
  args.emplace_back(command);
  return args;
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

void WaitFor(pid_t pid) {
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

CommandOutcome ShellCommandProcessor::Run(std::string_view command) {
  const std::vector<std::string> args = Arguments(Processor(), command);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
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
  WaitFor(pid);
  return exec_error == 0 ? CommandOutcome::kRan : OutcomeOfErrno(exec_error);
}

}  // namespace common

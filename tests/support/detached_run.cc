/*
 * Runs a program with redirected standard streams and gathers its exit, output and peak memory.
 * The constructor prepares the stream files and forks; Wait reaps the child and only then reads
 * those files back. pid_ links the two: it is -1 until a start succeeds and again once Wait has
 * claimed the child, which tells the destructor whether one is left to kill.
 */
#include "tests/support/detached_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "tests/support/temp_dir.h"

namespace testing_support {

DetachedRun RunDetached(const std::string& binary, const std::vector<std::string>& args,
                        const std::filesystem::path& folder,
                        std::optional<std::string_view> input) {
  // The temporary process object, with the stream files it owns, lives until Wait has returned its
  // copy of the results.
  return DetachedProcess(binary, args, folder, input).Wait();
}

DetachedProcess::DetachedProcess(const std::string& binary, const std::vector<std::string>& args,
                                 const std::filesystem::path& folder,
                                 std::optional<std::string_view> input)
    : DetachedProcess(binary, args, folder, DetachedOptions{input, -1, std::nullopt}) {}

DetachedProcess::DetachedProcess(const std::string& binary, const std::vector<std::string>& args,
                                 const std::filesystem::path& folder,
                                 const DetachedOptions& options)
    : binary_(binary), streams_(std::make_unique<TempDir>()) {
  // The standard streams' files, apart from the folder the program sees.
  const TempDir& streams = *streams_;
  const std::optional<std::string_view> input = options.input;
  if (input) streams.Write("stdin", *input);
  const std::string in_path = input ? streams / "stdin" : "/dev/null";
  // Close-on-exec drops this descriptor in the program; the copies that dup2 puts on 0, 1 and 2 do
  // not inherit the flag.
  const int in = open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  // A caller's descriptor serves both output and error and stays open here, as it remains the
  // caller's to close.
  const bool own_output = options.output_fd < 0;
  const int out = own_output ? open((streams / "stdout").c_str(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                             : options.output_fd;
  const int err = own_output ? open((streams / "stderr").c_str(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                             : options.output_fd;
  std::optional<rlimit> limit;
  if (options.file_size_limit) {
    limit = rlimit{*options.file_size_limit, *options.file_size_limit};
  }
  // All that the child needs is made before the fork.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string directory = folder.string();

  // A failed open skips the fork and takes the same -1 path as a failed fork.
  const pid_t pid = in >= 0 && out >= 0 && err >= 0 ? fork() : -1;
  // Saved at once, since the close calls below may overwrite errno.
  const int start_errno = errno;
  if (pid == 0) {
    setsid();  // no controlling terminal: nothing is drawn
    // Every signal at its default and none held, as a shell starts a
    // command, whatever the tests were started with (a script's
    // background job ignores SIGINT and SIGQUIT, and an ignored signal
    // would stay ignored in the program).
    struct sigaction by_default = {};
    by_default.sa_handler = SIG_DFL;
    // SIGKILL and SIGSTOP refuse a new action, so the result is ignored.
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &by_default, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The child leaves by _exit, so the test's exit handlers and copied stdio buffers do not run
    // twice. Status 126 means the setup failed, 127 that execv did.
    if (limit && setrlimit(RLIMIT_FSIZE, &*limit) != 0) _exit(126);
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  if (in >= 0) close(in);
  for (const int fd : {out, err}) {
    if (own_output && fd >= 0) close(fd);
  }
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << binary << ": " << std::strerror(start_errno);
    return;
  }
  pid_ = pid;
}

DetachedProcess::~DetachedProcess() {
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  Wait();
}

DetachedRun DetachedProcess::Wait() {
  DetachedRun run;
  if (pid_ < 0) return run;
  const pid_t pid = pid_;
  // Cleared before waiting, so a second Wait returns a default run and the destructor cannot
  // signal a reused process id.
  pid_ = -1;
  int status = 0;
  rusage usage{};
  pid_t waited;
  // A signal caught by the test may interrupt the wait, which is then retried.
  while ((waited = wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  if (waited != pid) {
    ADD_FAILURE() << "cannot wait for " << binary_ << ": " << std::strerror(errno);
    return run;
  }
  // An exit with 3 gives status 3 and signal 0; a SIGKILL leaves status at -1 and sets signal to
  // 9.
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    // ru_maxrss counts KiB on Linux and the BSDs, bytes on macOS.
#if defined(__APPLE__)
  run.peak_kb = usage.ru_maxrss / 1024;
#else
  run.peak_kb = usage.ru_maxrss;
#endif
  run.out = ReadFile(*streams_ / "stdout").value_or("");
  run.err = ReadFile(*streams_ / "stderr").value_or("");
  return run;
}

}  // namespace testing_support

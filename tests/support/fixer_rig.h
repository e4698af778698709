#pragma once
// What a routine of fixer runs on in a test: a console
// double, a command processor that runs no command, a file system (the
// in-memory one, or one of the caller's) and the Context over them; and
// the run-and-catch that turns a raised FatalError into its code.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/command.h"
#include "common/file_system.h"
#include "fixer/context.h"
#include "fixer/error.h"
#include "fixer/fatal_report.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_file_system.h"
#include "tests/support/no_command.h"

namespace testing_support {

// Runs `call`. For a call that returns nothing: the code of the FatalError
// it raised, nullopt when it raised none; otherwise a variant of what it
// returned and the code raised. `on_failure`, when given, sees the error
// first (to end the run through the report, as main does).
template <typename Call, typename OnFailure>
auto RunAndCatch(Call&& call, OnFailure&& on_failure) {
  using Result = std::invoke_result_t<Call&>;
  if constexpr (std::is_void_v<Result>) {
    try {
      call();
    } catch (const fixer::FatalError& error) {
      on_failure(error);
      return std::optional<fixer::ErrorCode>(error.code());
    }
    return std::optional<fixer::ErrorCode>();
  } else {
    using Outcome = std::variant<Result, fixer::ErrorCode>;
    try {
      return Outcome(call());
    } catch (const fixer::FatalError& error) {
      on_failure(error);
      return Outcome(error.code());
    }
  }
}

template <typename Call>
auto RunAndCatch(Call&& call) {
  return RunAndCatch(std::forward<Call>(call), [](const fixer::FatalError&) {});
}

// The console, the command processor and the Context over a file system
// that the caller holds (it outlives the rig).
class ContextRig {
 public:
  // `no_command_failure` is the test failure that a command run gives, such
  // as "the split runs no command"; `command`, when given, runs the commands
  // instead.
  explicit ContextRig(common::FileSystem& files, FakeConsole console_in = FakeConsole(),
                      std::string no_command_failure = "no command runs here",
                      common::CommandProcessor* command = nullptr);

  // Runs `action` on the context: as RunAndCatch does.
  template <typename Action>
  auto Run(Action action) {
    return RunAndCatch([&] { return action(context); });
  }
  // The same, a failure ending as main ends it: through the fatal report
  // (with no pause), whose exit status is checked.
  template <typename Action>
  auto RunToReport(Action action) {
    return RunAndCatch([&] { return action(context); },
                       [&](const fixer::FatalError& error) {
                         EXPECT_EQ(
                             fixer::kFatalExitStatus,
                             fixer::FatalReport(context, error, std::chrono::milliseconds(0)));
                       });
  }

  FakeConsole console;
  NoCommand no_command;
  fixer::Context context;
};

// The in-memory file system, held ahead of the Context that refers to it.
struct FakeFilesHolder {
  FakeFileSystem files;
};

// The rig over the in-memory file system `files`.
class FixerRig : public FakeFilesHolder, public ContextRig {
 public:
  explicit FixerRig(FakeConsole console_in = FakeConsole(),
                    std::string no_command_failure = "no command runs here",
                    common::CommandProcessor* command = nullptr)
      : ContextRig(files, std::move(console_in), std::move(no_command_failure), command) {}
};

}  // namespace testing_support

#pragma once
// What a program tells of itself before it starts its work, as the tools of
// this platform do: the answers to --help and --version (on standard
// output, exit status 0), the refusal of a command line it does not take and
// of a terminal that cannot show its screen (on standard error, exit status
// 2). The texts are built by pure functions; AnswerStart writes them.
//
// Typical use, first thing in main:
//   if (const auto status = common::AnswerStart(fixer::About(), facts)) return *status;

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace common {

// One row of a help section: a name (a file, an exit status) and what it
// is. Lines of `text` after the first are ended by '\n' and indented under it.
struct HelpRow {
  std::string_view name;
  std::string_view text;
};

// What a program says of itself.
struct ProgramInfo {
  std::string_view name;                    // "fixer"
  std::span<const std::string_view> forms;  // argument forms of the usage ("" for none)
  std::string_view description;             // what it does; lines ended by '\n'
  std::span<const HelpRow> files;           // the files it touches
  std::span<const HelpRow> exit_statuses;
  std::string_view manual_topics;  // "For ...," before " see NAME(1)."
  bool takes_arguments = false;    // false: any argument but --help or --version is refused
  bool needs_screen = false;       // needs cursor addressing and colour on a terminal
};

// The version and the commit a build comes from.
struct BuildInfo {
  std::string_view version;
  std::string_view commit;  // "unknown" when built outside a git checkout
};
// This build's, as the build configuration recorded them.
BuildInfo ThisBuild();

// "Usage: NAME FORM" and "  or:  NAME FORM" lines, the last for the options.
std::string UsageText(const ProgramInfo& info);
// The answer to --help: the usage, what the program does, its options, the
// files it touches, its exit statuses and "see NAME(1)".
std::string HelpText(const ProgramInfo& info);
// The answer to --version: "NAME (quote-file-tools) VERSION" and the commit.
std::string VersionText(const ProgramInfo& info, const BuildInfo& build);

// What the program was started with.
struct StartFacts {
  std::span<const char* const> arguments;  // without the program's own name
  const char* term = nullptr;              // TERM; null when not set
  bool keyboard_is_terminal = false;       // standard input
  bool screen_is_terminal = false;         // standard output
};

// The arguments of main without the program's own name.
std::span<const char* const> ProgramArguments(int argc, const char* const* argv);

enum class StartAction {
  kRun,     // go on with the program's work
  kAnswer,  // write `text` to standard output and end
  kRefuse,  // write `text` to standard error and end
};
struct StartAnswer {
  StartAction action = StartAction::kRun;
  std::string text;
  int exit_status = 0;
};
inline constexpr int kRefusedExitStatus = 2;

// Decides on the start: --help or --version anywhere among the arguments
// (the first of them) is answered; then, for a program that takes none,
// the first argument is refused; then, for a program that needs a screen,
// TERM=dumb with the keyboard and the screen on a terminal is refused.
StartAnswer CheckStart(const ProgramInfo& info, const StartFacts& facts, const BuildInfo& build);

// CheckStart for this build, with its answer written out: the exit status
// when the program ends here, nullopt when it runs. An answer that cannot be
// written is a failure (exit status 1, a message on standard error).
std::optional<int> AnswerStart(const ProgramInfo& info, const StartFacts& facts);

}  // namespace common

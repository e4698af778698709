#include "common/program_info.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// The build passes both; a build without them (a tool that compiles this file
// alone) still says something true.
#ifndef BUILD_VERSION
#define BUILD_VERSION "unknown"
#endif
#ifndef BUILD_COMMIT
#define BUILD_COMMIT "unknown"
#endif

namespace common {
namespace {

// The package both programs ship in.
constexpr std::string_view kPackage = "quote-file-tools";

constexpr HelpRow kOptions[] = {
    {"--help", "show this help and exit"},
    {"--version", "show the version and the commit of this build, and exit"},
};

// Rows as "  NAME  TEXT", the texts in one column; a text's further lines
// start in that column too.
void AppendRows(std::string& out, std::string_view heading, std::span<const HelpRow> rows) {
  out.append("\n").append(heading).append(":\n");
  std::size_t width = 0;
  for (const HelpRow& row : rows) width = std::max(width, row.name.size());
  const std::string indent(2 + width + 2, ' ');
  for (const HelpRow& row : rows) {
    out.append("  ").append(row.name).append(width - row.name.size() + 2, ' ');
    std::string_view text = row.text;
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;) {
      out.append(text.substr(0, end + 1)).append(indent);
      text.remove_prefix(end + 1);
    }
    out.append(text).append("\n");
  }
}

// The argument as it was given, in double quotes, its control bytes shown as
// \xHH so that a message never sends the terminal a control sequence.
std::string QuotedArgument(std::string_view argument) {
  static constexpr const char* kHex = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out.append("\\x").push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out + "\"";
}

StartAnswer Refusal(const ProgramInfo& info, std::string_view reason, bool with_usage) {
  StartAnswer answer{StartAction::kRefuse, std::string(info.name), kRefusedExitStatus};
  answer.text.append(": ").append(reason).append("\n");
  if (with_usage) answer.text.append(UsageText(info));
  return answer;
}

bool Write(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

}  // namespace

BuildInfo ThisBuild() { return BuildInfo{BUILD_VERSION, BUILD_COMMIT}; }

std::string UsageText(const ProgramInfo& info) {
  std::string out;
  const auto add_form = [&](std::string_view lead, std::string_view form) {
    out.append(lead).append(info.name);
    if (!form.empty()) out.append(" ").append(form);
    out.append("\n");
  };
  std::string_view lead = "Usage: ";
  for (const std::string_view form : info.forms) {
    add_form(lead, form);
    lead = "  or:  ";
  }
  add_form(lead, "--help | --version");
  return out;
}

std::string HelpText(const ProgramInfo& info) {
  std::string out = UsageText(info);
  out.append(info.description);
  AppendRows(out, "Options", kOptions);
  AppendRows(out, "Files", info.files);
  AppendRows(out, "Exit status", info.exit_statuses);
  out.append("\n").append(info.manual_topics).append(" see ").append(info.name);
  out.append("(1).\n");
  return out;
}

std::string VersionText(const ProgramInfo& info, const BuildInfo& build) {
  std::string out(info.name);
  out.append(" (").append(kPackage).append(") ").append(build.version).append("\n");
  out.append("Commit: ").append(build.commit).append("\n");
  return out;
}

std::span<const char* const> ProgramArguments(int argc, const char* const* argv) {
  if (argc <= 1) return {};
  return {argv + 1, static_cast<std::size_t>(argc - 1)};
}

StartAnswer CheckStart(const ProgramInfo& info, const StartFacts& facts, const BuildInfo& build) {
  for (const std::string_view argument : facts.arguments) {
    if (argument == "--help") return {StartAction::kAnswer, HelpText(info), 0};
    if (argument == "--version") return {StartAction::kAnswer, VersionText(info, build), 0};
  }
  if (!info.takes_arguments && !facts.arguments.empty()) {
    return Refusal(info, "unexpected argument " + QuotedArgument(facts.arguments[0]), true);
  }
  // Redirected, the program reads its keys from standard input and can go on.
  const bool on_terminal = facts.keyboard_is_terminal && facts.screen_is_terminal;
  if (info.needs_screen && on_terminal && facts.term != nullptr &&
      std::string_view(facts.term) == "dumb") {
    return Refusal(info,
                   "needs a terminal with cursor addressing and colour, and TERM is "
                   "\"dumb\"",
                   false);
  }
  return {};
}

std::optional<int> AnswerStart(const ProgramInfo& info, const StartFacts& facts) {
  const StartAnswer answer = CheckStart(info, facts, ThisBuild());
  switch (answer.action) {
    case StartAction::kRun: return std::nullopt;
    case StartAction::kRefuse: Write(stderr, answer.text); return answer.exit_status;
    case StartAction::kAnswer: break;
  }
  if (Write(stdout, answer.text)) return answer.exit_status;
  // Help that did not reach its reader (a full disk, a closed pipe) is no
  // success.
  const std::string message =
      std::string(info.name) + ": cannot write to standard output: " + std::strerror(errno) + "\n";
  Write(stderr, message);
  return 1;
}

}  // namespace common

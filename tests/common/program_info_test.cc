/*
 * Checks the texts a program shows about itself and the choice it makes at its start: to run, to
 * answer an option or to refuse. Both depend on a constant ProgramInfo, and two samples cover its
 * opposite settings: arguments without a screen, and a screen without arguments. One fixed
 * BuildInfo lets the version text be compared in full. CheckStart gets the arguments and the
 * terminal's state as plain values, so its table can hold combinations that the terminal running
 * the tests does not have.
 */
#include "common/program_info.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/version_form.h"

namespace common {
namespace {

// The empty form stands for a call with the bare name: its usage line ends right after "tool",
// with no blank behind it.
constexpr std::string_view kForms[] = {"IN OUT", ""};
// Names of unequal length and a text of two lines show the column rule: two blanks, the width of
// the longest name (OUTPUT, 6) and two more blanks, so every text line starts after 10 characters.
constexpr HelpRow kFiles[] = {
    {"IN", "read"},
    {"OUTPUT", "written, with a text\nof two lines"},
};
constexpr HelpRow kStatuses[] = {{"0", "done"}, {"2", "refused"}};

// A program that takes arguments and needs no screen, like quarlen.
constexpr ProgramInfo kTool{
    .name = "tool",
    .forms = kForms,
    .description = "Does a thing.\n",
    .files = kFiles,
    .exit_statuses = kStatuses,
    .manual_topics = "For the rest,",
    .takes_arguments = true,
    .needs_screen = false,
};

// One that takes none and needs a screen, like fixer.
constexpr std::string_view kNoForms[] = {""};
constexpr ProgramInfo kMenu{
    .name = "menu",
    .forms = kNoForms,
    .description = "Shows a menu.\n",
    .files = kFiles,
    .exit_statuses = kStatuses,
    .manual_topics = "For the keys,",
    .takes_arguments = false,
    .needs_screen = true,
};

constexpr BuildInfo kBuild{"1.0", "0123456789abcdef0123456789abcdef01234567"};

TEST(ProgramInfoTest, Texts) {
  // The first form follows "Usage:", the second "or:". The line with the two options is added last
  // and is not among the forms.
  EXPECT_EQ(UsageText(kTool),
            "Usage: tool IN OUT\n"
            "  or:  tool\n"
            "  or:  tool --help | --version\n");
  // The help opens with the whole usage text. The description brings its own line end, while
  // manual_topics stops at a comma because "see tool(1)." is put after it.
  EXPECT_EQ(HelpText(kTool),
            "Usage: tool IN OUT\n"
            "  or:  tool\n"
            "  or:  tool --help | --version\n"
            "Does a thing.\n"
            "\n"
            "Options:\n"
            "  --help     show this help and exit\n"
            "  --version  show the version and the commit of this build, and exit\n"
            "\n"
            "Files:\n"
            "  IN      read\n"
            "  OUTPUT  written, with a text\n"
            "          of two lines\n"
            "\n"
            "Exit status:\n"
            "  0  done\n"
            "  2  refused\n"
            "\n"
            "For the rest, see tool(1).\n");
  EXPECT_EQ(VersionText(kTool, kBuild),
            "tool (quote-file-tools) 1.0\n"
            "Commit: 0123456789abcdef0123456789abcdef01234567\n");
}

// The rows fix the order of the checks. The first --help or --version wins, even behind a word
// that would be refused; then comes an argument to a program that takes none; then the terminal. A
// dumb one is refused only if the program needs a screen and neither the keys nor the screen are
// redirected.
TEST(ProgramInfoTest, StartDecisions) {
  using Args = std::vector<const char*>;
  // Spelled out rather than taken from UsageText, so a mistake there cannot hide in the refusals.
  const std::string menu_usage = "Usage: menu\n  or:  menu --help | --version\n";
  const struct {
    const char* name;
    const ProgramInfo& info;
    Args arguments;
    // Null means that TERM is not set, which does not count as dumb.
    const char* term;
    bool keyboard, screen;
    StartAction action;
    std::string text;
    int status;
  } kCases[] = {
      // clang-format off
      {"no arguments", kMenu, {}, "xterm", true, true, StartAction::kRun, "", 0},
      {"help", kMenu, {"--help"}, "xterm", true, true, StartAction::kAnswer,
       HelpText(kMenu), 0},
      {"version", kMenu, {"--version"}, "xterm", true, true, StartAction::kAnswer,
       VersionText(kMenu, kBuild), 0},
      {"help after another word", kMenu, {"foo", "--help"}, "xterm", true, true,
       StartAction::kAnswer, HelpText(kMenu), 0},
      {"the first option decides", kTool, {"--version", "--help"}, nullptr, false, false,
       StartAction::kAnswer, VersionText(kTool, kBuild), 0},
      {"help on a dumb terminal", kMenu, {"--help"}, "dumb", true, true,
       StartAction::kAnswer, HelpText(kMenu), 0},
      {"an argument", kMenu, {"data2.out"}, "xterm", true, true, StartAction::kRefuse,
       "menu: unexpected argument \"data2.out\"\n" + menu_usage, 2},
      {"the first of several", kMenu, {"a", "b"}, "xterm", true, true, StartAction::kRefuse,
       "menu: unexpected argument \"a\"\n" + menu_usage, 2},
      {"a short option", kMenu, {"-h"}, "xterm", true, true, StartAction::kRefuse,
       "menu: unexpected argument \"-h\"\n" + menu_usage, 2},
      {"an abbreviated option", kMenu, {"--hel"}, "xterm", true, true, StartAction::kRefuse,
       "menu: unexpected argument \"--hel\"\n" + menu_usage, 2},
      {"an empty argument", kMenu, {""}, "xterm", true, true, StartAction::kRefuse,
       "menu: unexpected argument \"\"\n" + menu_usage, 2},
      {"control bytes are shown, not sent", kMenu, {"a\x1b[2J\x7f"}, "xterm", true, true,
       StartAction::kRefuse, "menu: unexpected argument \"a\\x1b[2J\\x7f\"\n" + menu_usage,
       2},
      {"the argument before the terminal", kMenu, {"x"}, "dumb", true, true,
       StartAction::kRefuse, "menu: unexpected argument \"x\"\n" + menu_usage, 2},
      {"a dumb terminal", kMenu, {}, "dumb", true, true, StartAction::kRefuse,
       "menu: needs a terminal with cursor addressing and colour, and TERM is \"dumb\"\n",
       2},
      {"dumb, keys redirected", kMenu, {}, "dumb", false, true, StartAction::kRun, "", 0},
      {"dumb, screen redirected", kMenu, {}, "dumb", true, false, StartAction::kRun, "", 0},
      {"TERM not set", kMenu, {}, nullptr, true, true, StartAction::kRun, "", 0},
      {"a program without a screen", kTool, {}, "dumb", true, true, StartAction::kRun, "", 0},
      {"a program's own arguments", kTool, {"in.csv", "out.txt"}, "xterm", true, true,
       StartAction::kRun, "", 0},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const StartFacts facts{c.arguments, c.term, c.keyboard, c.screen};
    const StartAnswer answer = CheckStart(c.info, facts, kBuild);
    EXPECT_EQ(answer.action, c.action);
    EXPECT_EQ(answer.text, c.text);
    EXPECT_EQ(answer.exit_status, c.status);
  }
}

TEST(ProgramInfoTest, ProgramArgumentsLeaveOutTheName) {
  const char* const argv[] = {"fixer", "a", "b"};
  const auto arguments = ProgramArguments(3, argv);
  // Must stop the test on failure, since the next lines index both elements.
  ASSERT_EQ(arguments.size(), 2u);
  EXPECT_STREQ(arguments[0], "a");
  EXPECT_STREQ(arguments[1], "b");
  // The count decides, not the array: argv still holds three entries here.
  EXPECT_TRUE(ProgramArguments(1, argv).empty());
  // A count of 0 has no name to leave out, and the null array must not be read.
  EXPECT_TRUE(ProgramArguments(0, nullptr).empty());
}

TEST(ProgramInfoTest, ThisBuildNamesAVersionAndACommit) {
  const BuildInfo build = ThisBuild();
  EXPECT_TRUE(
      std::regex_match(std::string(build.version), std::regex(testing_support::kVersionForm)))
      << build.version;
  // regex_match must cover the whole text, so a shortened commit or one with upper-case digits
  // fails.
  EXPECT_TRUE(std::regex_match(std::string(build.commit), std::regex("[0-9a-f]{40}|unknown")))
      << build.commit;
}

}  // namespace
}  // namespace common

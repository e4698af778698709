/*
 * Runs a program twice, for its help and for its version, and checks status, both output streams
 * and the untouched folder.
 */
#include "tests/support/program_answers.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/support/version_form.h"

namespace testing_support {

void ExpectHelpAndVersion(const std::string& binary, std::string_view name,
                          const std::filesystem::path& folder) {
  const std::string program(name);
  const DetachedRun help = RunDetached(binary, {"--help"}, folder);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // A search backwards from position 0 can match only at the very start, so 0 means that the text
  // begins this way.
  EXPECT_EQ(help.out.rfind("Usage: " + program, 0), 0u) << help.out;
  const std::string see = " see " + program + "(1).\n";
  // Stops here when the text is too short, as the subtraction below would wrap around.
  ASSERT_GE(help.out.size(), see.size());
  EXPECT_EQ(help.out.substr(help.out.size() - see.size()), see) << help.out;
  for (const char* section : {"\nOptions:\n", "\nFiles:\n", "\nExit status:\n"}) {
    EXPECT_NE(help.out.find(section), std::string::npos) << section << help.out;
  }

  const DetachedRun version = RunDetached(binary, {"--version"}, folder);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  // The match must cover the whole output, so an extra line before or after these two fails.
  const std::regex form(program + " \\(quote-file-tools\\) " + kVersionForm +
                        "\nCommit: ([0-9a-f]{40}|unknown)\n");
  EXPECT_TRUE(std::regex_match(version.out, form)) << version.out;
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace testing_support

/*
 * Turns each request to run a command into a test failure quoting it, and starts nothing.
 */
#include "tests/support/no_command.h"

#include <gtest/gtest.h>

namespace testing_support {

common::CommandResult NoCommand::Run(std::string_view command) {
  ADD_FAILURE() << failure_ << " (asked to run \"" << command << "\")";
  return common::CommandOutcome::kCannotStart;
}

}  // namespace testing_support

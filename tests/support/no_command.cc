#include "tests/support/no_command.h"

#include <gtest/gtest.h>

namespace testing_support {

common::RunOutcome NoCommand::Run(std::string_view command) {
  ADD_FAILURE() << failure_ << " (asked to run \"" << command << "\")";
  return common::RunOutcome::kCannotStart;
}

}  // namespace testing_support

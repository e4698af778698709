#pragma once
// A command processor for code that must start no command: a call is a test
// failure that says which code it was.

#include <string>
#include <string_view>
#include <utility>

#include "common/command.h"

namespace testing_support {

class NoCommand : public common::CommandProcessor {
 public:
  // `failure` is the message of the test failure a call gives, such as
  // "the split runs no command".
  explicit NoCommand(std::string failure = "no command runs here") : failure_(std::move(failure)) {}
  common::CommandResult Run(std::string_view command) override;

 private:
  std::string failure_;
};

}  // namespace testing_support

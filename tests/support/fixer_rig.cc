/*
 * Binds the context to the rig's own console and to the caller's command processor, or to
 * no_command when that pointer is null.
 */
#include "tests/support/fixer_rig.h"

namespace testing_support {

ContextRig::ContextRig(common::FileSystem& files, FakeConsole console_in, std::string no_command_in,
                       common::CommandProcessor* command)
    : console(std::move(console_in)),
      no_command(std::move(no_command_in)),
      context(console, files, command != nullptr ? *command : no_command) {}

}  // namespace testing_support

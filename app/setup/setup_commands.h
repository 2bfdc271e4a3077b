#pragma once
// The front-end commands of onboarding and set-up, for the shell's dispatcher.
#include "app/shell/command.h"

namespace vellumar::app {

CommandTable setup_commands();

}  // namespace vellumar::app

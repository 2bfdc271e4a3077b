#pragma once
// Checking a call's arguments against its row before the body runs.
#include <string_view>

#include "app/shell/command.h"
#include "app/shell/command_names.h"

namespace vellumar::app {

// Nothing when every key of the row is present with the right JSON type (keys the row does not
// name are ignored); else the rejection, naming the key and the command.
[[nodiscard]] Result<void> decode_args(const CommandRow& row, const Json& args);

}  // namespace vellumar::app

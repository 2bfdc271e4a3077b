#pragma once
// The daily-work commands of the chat tab, the references, the school and the profile, and the
// small argument readers their bodies share.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/shell/command.h"
#include "app/shell/command_names.h"

namespace vellumar::app {

CommandTable workspace_commands_daily();

// Checks the arguments against the keys a body reads, with the dispatcher's own messages, so a
// body called directly is as strict as one called through the window.
[[nodiscard]] Result<void> check_args(std::string_view command, std::span<const ArgSpec> keys,
                                      const Json& args);

// The text under `key`; none when absent or null (check_args has vetted the type).
std::optional<std::string> opt_text(const Json& args, std::string_view key);
// The text under `key`, empty when absent.
std::string text_or_empty(const Json& args, std::string_view key);

}  // namespace vellumar::app

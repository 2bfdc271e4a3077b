#pragma once
// Argument checks of the daily-work bodies, in the dispatcher's own words, so that a body
// called directly refuses what the dispatcher would.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/shell/command.h"
#include "app/shell/command_names.h"

namespace vellumar::app {

[[nodiscard]] Result<void> check_args(std::string_view command, std::span<const ArgSpec> specs,
                                      const Json& args);

// The value of a key already checked as text, text or null, or boolean.
std::string text_arg(const Json& args, std::string_view key);
std::optional<std::string> opt_text_arg(const Json& args, std::string_view key);
bool bool_arg(const Json& args, std::string_view key);
// The text under `key`, empty when absent or null.
std::string text_or_empty(const Json& args, std::string_view key);

}  // namespace vellumar::app

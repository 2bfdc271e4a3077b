#pragma once
// The iCal subscription commands of the settings tab: names in the settings, private addresses
// in the vault, events in the iCal cache.
#include "app/shell/command.h"

namespace vellumar::app {

// {names, status, fetchedAt}
[[nodiscard]] Result<Json> calendar_list(const Json& args, CommandContext& ctx);
// name, url -> null; every feed is fetched again afterwards.
[[nodiscard]] Result<Json> calendar_add(const Json& args, CommandContext& ctx);
// name (exact) -> null; the cache keeps its rows until the next refresh.
[[nodiscard]] Result<Json> calendar_remove(const Json& args, CommandContext& ctx);
// force -> the number of events in the iCal cache.
[[nodiscard]] Result<Json> calendar_refresh(const Json& args, CommandContext& ctx);

}  // namespace vellumar::app

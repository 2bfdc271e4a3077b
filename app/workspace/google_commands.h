#pragma once
// The Google commands: connection state, the OAuth client, sign-in through the browser, the
// calendar cache, hidden calendars and sign-out.
#include "app/shell/command.h"

namespace vellumar::app {

// The wait for the browser's return at sign-in.
inline constexpr long long kGoogleLoginLimitSeconds = 600;

[[nodiscard]] Result<Json> google_status(const Json& args, CommandContext& ctx);
[[nodiscard]] Result<Json> google_set_client(const Json& args, CommandContext& ctx);
// {email, name}; the limit is a parameter so that tests need not wait ten minutes.
[[nodiscard]] Result<Json> google_login_within(long long limit_seconds);
[[nodiscard]] Result<Json> google_login(const Json& args, CommandContext& ctx);
[[nodiscard]] Result<Json> google_refresh(const Json& args, CommandContext& ctx);
[[nodiscard]] Result<Json> google_calendar(const Json& args, CommandContext& ctx);
[[nodiscard]] Result<Json> google_logout(const Json& args, CommandContext& ctx);

}  // namespace vellumar::app

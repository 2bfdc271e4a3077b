#pragma once
// The Google sign-in: OAuth authorization code with PKCE and a loopback redirect. It runs in
// two halves so that the caller can open the browser in between:
//   auto start = TRY(google_login_start());
//   TRY(open_login_page(start.auth_url));
//   auto who = TRY(google_login_finish(std::move(start), 600));
// The listener accepts connections on 127.0.0.1 only, and the redirect must carry the state
// drawn here; the verifier and state live only in memory.
#include <optional>
#include <string>
#include <string_view>

#include "platform/loopback_listener.h"
#include "platform/result.h"

namespace vellumar::school {

struct LoginStart {
  std::string auth_url;
  std::string state;
  std::string verifier;
  std::string redirect_uri;
  // Closed when the LoginStart is dropped or the sign-in finishes.
  platform::LoopbackListener listener;
};

struct LoginResult {
  std::optional<std::string> email;
  std::optional<std::string> name;
};

[[nodiscard]] Result<LoginStart> google_login_start();

// Opens the address in the default browser; does nothing when the Google test base is set.
[[nodiscard]] Result<void> open_login_page(std::string_view auth_url);

// The sign-in address with the teacher's account as "login_hint=", so the browser offers it;
// unchanged when the address already names one or the account is empty.
std::string with_login_hint(std::string_view auth_url, std::string_view email);

// Waits up to `limit_seconds` for the browser's redirect, then exchanges the code and stores
// the Token in the vault.
[[nodiscard]] Result<LoginResult> google_login_finish(LoginStart start, long long limit_seconds);

// Google Calendar's read-only scope with the OpenID scopes, as asked for at sign-in.
inline constexpr std::string_view kGoogleScope =
    "openid email profile https://www.googleapis.com/auth/calendar.readonly";

}  // namespace vellumar::school

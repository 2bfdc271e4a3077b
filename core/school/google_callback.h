#pragma once
// The browser's side of the loopback sign-in: recognising the redirect request and the small
// HTML reply page.
#include <optional>
#include <string>
#include <string_view>

namespace vellumar::school {

inline constexpr std::string_view kCallbackPath = "/auth/google/callback";

// The query of a "GET /auth/google/callback[?query]" request line (empty when it has none);
// none for any other request.
std::optional<std::string> callback_query(std::string_view request_line);

// The reply page with the escaped title and message.
std::string login_page(std::string_view title, std::string_view message);
// A whole HTTP/1.1 reply: status line, the four header lines, an empty line and the body.
std::string http_reply(int status, std::string_view body);

}  // namespace vellumar::school

#pragma once
// One GET of an iCal feed: https only (also through redirects), 20 s for the whole exchange,
// 30 s to connect, at most five redirects, a body of at most 10 MiB. Test mode (VELLUMAR_TEST_VAULT)
// also lets plain http reach 127.0.0.1, where the tests' stand-in feeds listen.
#include <string>

#include "platform/result.h"

namespace vellumar::school {

// The body (invalid UTF-8 replaced), or the row's message: "닿지 못함({kind})", "응답 {status}",
// "response too big for into_string", or the TLS layer's text when no client can be prepared.
[[nodiscard]] Result<std::string> ical_feed_get(const std::string& address);

}  // namespace vellumar::school

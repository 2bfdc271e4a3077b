#pragma once
#include <string_view>

#include "platform/result.h"

namespace vellumar::workspace {

// Opens a web address ("https://" or "http://", case-sensitive, no white space or control
// characters) in the default browser.
[[nodiscard]] Result<void> open_url(std::string_view address);

}  // namespace vellumar::workspace

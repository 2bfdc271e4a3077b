#pragma once
// Markup escaping for text shown inside HTML or XML (the sign-in reply page, toast notices).
#include <string>
#include <string_view>

namespace vellumar::workspace {

// "&", "<", ">" and '"' as entities; every other byte is kept.
std::string html_escape(std::string_view text);

}  // namespace vellumar::workspace

#pragma once
#include <string>
#include <string_view>

namespace vellumar::cli {

// The Google sign-in address with the account filled in for the teacher ("login_hint="), unless
// the address already names one.
std::string with_login_hint(std::string_view auth_url, std::string_view email);

}  // namespace vellumar::cli

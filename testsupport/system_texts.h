#pragma once
// The system's own descriptions that replies and errors pass on, as this system words them.
#include <string>

namespace vellumar::testing {

// What a start or an open of a file that is not there reports.
std::string file_not_found_text();

// What a command says when the user's folders are unknown: the home variable missing here
// (HOME on POSIX once USERPROFILE is unset too, USERPROFILE on Windows).
std::string no_user_dirs_text();

}  // namespace vellumar::testing

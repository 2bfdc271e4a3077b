#pragma once
// The system's own descriptions that replies and errors pass on, as this system words them.
#include <string>

namespace vellumar::testing {

// What a start or an open of a file that is not there reports.
std::string file_not_found_text();

}  // namespace vellumar::testing

#pragma once
// The user's and the machine's saved Path values, which a program started before an installer
// changed them has not inherited. On Windows they are read by running reg.exe; the answer is its
// standard output, which callers parse. Systems without saved values give none.
#include <optional>
#include <string>

namespace vellumar::platform {

enum class SavedPathScope { User, Machine };

// The registry key that holds the scope's saved Path value.
const char* saved_path_key(SavedPathScope scope);

// reg.exe's output for `query <key> /v Path`, or none when there is nothing to ask.
std::optional<std::string> saved_path_query(SavedPathScope scope);

}  // namespace vellumar::platform

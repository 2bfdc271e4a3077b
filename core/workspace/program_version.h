#pragma once
#include <string_view>

namespace vellumar::workspace {

// The version both programs report and stamp into what they install.
inline constexpr std::string_view kProgramVersion = "2.1.5";

}  // namespace vellumar::workspace

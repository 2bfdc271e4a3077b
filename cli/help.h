#pragma once
#include <string>
#include <string_view>

#include "core/workspace/program_version.h"

namespace vellumar::cli {

inline constexpr std::string_view kProduct = "VELLUMAR";
inline constexpr std::string_view kVersion = workspace::kProgramVersion;

// "VELLUMAR 2.1.5", an empty line, then the usage lines (no line end after the last).
std::string help_text();

}  // namespace vellumar::cli

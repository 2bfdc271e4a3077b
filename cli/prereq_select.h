#pragma once
// Which prerequisites are missing, and whether winget can install them.
#include <vector>

#include "core/install/prereqs.h"

namespace vellumar::cli {

// The rows not installed; optional ones only when `include_optional`.
std::vector<install::PrereqRow> missing_prereqs(const std::vector<install::PrereqRow>& rows,
                                                bool include_optional);

// The winget test override names a program, or winget is where Windows keeps it.
bool winget_available();

}  // namespace vellumar::cli

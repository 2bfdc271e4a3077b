#include "cli/prereq_select.h"

#include "core/install/winget.h"

namespace vellumar::cli {

std::vector<install::PrereqRow> missing_prereqs(const std::vector<install::PrereqRow>& rows,
                                                bool include_optional) {
  std::vector<install::PrereqRow> missing;
  for (const auto& row : rows)
    if (!row.installed && (include_optional || row.need != "optional")) missing.push_back(row);
  return missing;
}

bool winget_available() {
  return install::test_winget_path().has_value() || install::winget_path().has_value();
}

}  // namespace vellumar::cli

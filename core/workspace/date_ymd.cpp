#include "core/workspace/date_ymd.h"

#include <fmt/format.h>

namespace vellumar::workspace {

std::string date_ymd(std::chrono::year_month_day date) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

}  // namespace vellumar::workspace

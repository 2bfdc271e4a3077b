#include <set>

#include <gtest/gtest.h>

#include "app/shell/command_names.h"
#include "app/workspace/workspace_calendar.h"

namespace vellumar::app {
namespace {

TEST(CalendarCommandTable, EveryCommandIsAKnownNameInItsMode) {
  CommandTable table = workspace_commands_calendar();
  std::set<std::string> names;
  for (const CommandSpec& spec : table) {
    EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
    EXPECT_TRUE(spec.body) << spec.name;
    const CommandRow* row = find_command_row(spec.name);
    ASSERT_NE(row, nullptr) << spec.name;
    EXPECT_EQ(row_mode(*row), spec.mode) << spec.name;
  }
  EXPECT_EQ(names, (std::set<std::string>{
                       "calendar_range", "academic_add", "ics_export", "calendar_list", "calendar_add",
                       "calendar_remove", "calendar_refresh", "google_status", "google_set_client",
                       "google_login", "google_refresh", "google_calendar", "google_logout", "drive_check",
                       "drive_recent", "drive_map", "drive_open", "board_apply", "brief_post", "state"}));
}

}  // namespace
}  // namespace vellumar::app

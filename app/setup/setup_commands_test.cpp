#include <set>

#include <gtest/gtest.h>

#include "app/setup/setup_commands.h"
#include "app/shell/command_names.h"

namespace vellumar::app {
namespace {

TEST(SetupCommands, EveryBodyOnceUnderAKnownNameAndItsMode) {
  const CommandTable table = setup_commands();
  std::set<std::string> names;
  for (const auto& spec : table) {
    EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
    EXPECT_TRUE(spec.body) << spec.name;
    const CommandRow* row = find_command_row(spec.name);
    ASSERT_NE(row, nullptr) << spec.name;
    EXPECT_EQ(spec.mode, row_mode(*row)) << spec.name;
  }
  EXPECT_EQ(names.size(), 41u);
  for (const char* name : {"setup_plan", "setup_run", "quick_start", "pick_folder", "check",
                           "auth_code", "update_install", "skills_fix", "backup_restore",
                           "legacy_merge", "plain_remove", "db_organized"})
    EXPECT_TRUE(names.contains(name)) << name;
}

}  // namespace
}  // namespace vellumar::app

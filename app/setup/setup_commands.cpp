#include "app/setup/setup_commands.h"

#include "app/setup/setup_groups.h"

namespace vellumar::app {

CommandTable setup_commands() {
  CommandTable table;
  add_setup_plan_commands(table);
  add_quick_start_commands(table);
  add_onboard_commands(table);
  add_check_commands(table);
  add_auth_commands(table);
  add_prereq_commands(table);
  add_tool_update_commands(table);
  add_self_update_commands(table);
  add_privacy_commands(table);
  add_remote_commands(table);
  add_skills_commands(table);
  add_backup_commands(table);
  add_legacy_commands(table);
  add_plain_secret_commands(table);
  add_school_db_commands(table);
  return table;
}

}  // namespace vellumar::app

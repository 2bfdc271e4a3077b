#pragma once
// Each command group adds its commands to the set-up table.
#include "app/shell/command.h"

namespace vellumar::app {

void add_setup_plan_commands(CommandTable& table);
void add_quick_start_commands(CommandTable& table);
void add_onboard_commands(CommandTable& table);
void add_check_commands(CommandTable& table);
void add_auth_commands(CommandTable& table);
void add_prereq_commands(CommandTable& table);
void add_tool_update_commands(CommandTable& table);
void add_self_update_commands(CommandTable& table);
void add_privacy_commands(CommandTable& table);
void add_remote_commands(CommandTable& table);
void add_skills_commands(CommandTable& table);
void add_backup_commands(CommandTable& table);
void add_legacy_commands(CommandTable& table);
void add_plain_secret_commands(CommandTable& table);
void add_school_db_commands(CommandTable& table);

}  // namespace vellumar::app

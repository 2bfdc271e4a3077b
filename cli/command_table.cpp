#include "cli/commands.h"

#include <array>

namespace vellumar::cli {

// To add a command: write its `cmd_<word>` in a file of its own and turn its line on here.
// "board" and "mcp" never reach this table (run_command and cli_main take them first).
std::span<const Command> command_table() {
  static constexpr Command kCommands[] = {
      {"help", cmd_help},
      {"--help", cmd_help},
      {"-h", cmd_help},
      {"version", cmd_version},
      {"--version", cmd_version},
      {"-v", cmd_version},
      {"about", cmd_about},
      {"auth", cmd_auth},
      {"chat", cmd_chat},
      {"check", cmd_check},
      {"status", cmd_status},
      {"doctor", cmd_doctor},
      {"drive", cmd_drive},
      {"state", cmd_state},
      {"school", cmd_school},
      {"ical-parse", cmd_ical_parse},
      {"prereq", cmd_prereq},
      {"privacy", cmd_privacy},
      {"setup", cmd_setup},
      {"kit", cmd_kit},
      // {"start", cmd_start},
      {"install", cmd_install},
      {"mcp-update", cmd_mcp_update},
      {"register", cmd_register},
      {"module", cmd_module},
      {"disconnect", cmd_disconnect},
      {"skills", cmd_skills},
      {"update", cmd_update},
      {"calendar", cmd_calendar},
      {"me", cmd_me},
      {"db", cmd_db},
      {"secret", cmd_secret},
      {"legacy", cmd_legacy},
      {"brief", cmd_brief},
  };
  return kCommands;
}

}  // namespace vellumar::cli

#pragma once
// The console's commands. Each is defined in a file of its own (`about.cpp` holds `cmd_about`)
// and named in the table of command_table.cpp.
#include <span>
#include <string_view>

#include "cli/cli_args.h"
#include "cli/command_reply.h"

namespace vellumar::cli {

using CommandFn = CommandReply (*)(const CliArgs& args);

struct Command {
  std::string_view word;
  CommandFn run;
};

// Every command word with its function, looked up exactly (case-sensitive).
std::span<const Command> command_table();

CommandReply cmd_help(const CliArgs& args);
CommandReply cmd_version(const CliArgs& args);
CommandReply cmd_about(const CliArgs& args);

// Declared for the commands still to come, so that adding one is its file plus its table line.
CommandReply cmd_auth(const CliArgs& args);
CommandReply cmd_chat(const CliArgs& args);
CommandReply cmd_check(const CliArgs& args);
CommandReply cmd_status(const CliArgs& args);
CommandReply cmd_doctor(const CliArgs& args);
CommandReply cmd_drive(const CliArgs& args);
CommandReply cmd_state(const CliArgs& args);
CommandReply cmd_school(const CliArgs& args);
CommandReply cmd_ical_parse(const CliArgs& args);
CommandReply cmd_prereq(const CliArgs& args);
CommandReply cmd_privacy(const CliArgs& args);
CommandReply cmd_setup(const CliArgs& args);
CommandReply cmd_kit(const CliArgs& args);
CommandReply cmd_start(const CliArgs& args);
CommandReply cmd_install(const CliArgs& args);
CommandReply cmd_mcp_update(const CliArgs& args);
CommandReply cmd_register(const CliArgs& args);
CommandReply cmd_module(const CliArgs& args);
CommandReply cmd_disconnect(const CliArgs& args);
CommandReply cmd_skills(const CliArgs& args);
CommandReply cmd_update(const CliArgs& args);
CommandReply cmd_calendar(const CliArgs& args);
CommandReply cmd_me(const CliArgs& args);
CommandReply cmd_db(const CliArgs& args);
CommandReply cmd_secret(const CliArgs& args);  // reads the positional words
CommandReply cmd_legacy(const CliArgs& args);
CommandReply cmd_brief(const CliArgs& args);

}  // namespace vellumar::cli

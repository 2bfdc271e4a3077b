#pragma once
#include <string>
#include <vector>

#include "cli/command_reply.h"

namespace vellumar::cli {

// Runs one console command from the words after the program name (not "mcp", which cli_main
// takes first) and gives its reply, trailing white space removed.
CommandReply run_command(const std::vector<std::string>& words);

// The console program: "mcp" goes to the tool-server launcher, everything else to
// run_command, whose text is printed with one line end. Gives the exit code.
int cli_main(int argc, char** argv);

}  // namespace vellumar::cli

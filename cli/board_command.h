#pragma once
#include <string>
#include <vector>

#include "cli/command_reply.h"

namespace vellumar::cli {

// The "board" command with its own small grammar: all words, "board" first.
CommandReply run_board(const std::vector<std::string>& words);

}  // namespace vellumar::cli

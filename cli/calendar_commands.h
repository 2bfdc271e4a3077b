#pragma once
// The `calendar` command's subcommands, one function each; cmd_calendar picks one by the
// second word (an unknown word lists the subscriptions).
#include <filesystem>

#include "cli/cli_args.h"
#include "cli/command_reply.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::cli {

using CalendarFn = CommandReply (*)(const CliArgs& args, const workspace::KnownDirs& dirs,
                                    const std::filesystem::path& data);

CommandReply calendar_list(const CliArgs& args, const workspace::KnownDirs& dirs,
                           const std::filesystem::path& data);
CommandReply calendar_add(const CliArgs& args, const workspace::KnownDirs& dirs,
                          const std::filesystem::path& data);
CommandReply calendar_remove(const CliArgs& args, const workspace::KnownDirs& dirs,
                             const std::filesystem::path& data);
CommandReply calendar_refresh(const CliArgs& args, const workspace::KnownDirs& dirs,
                              const std::filesystem::path& data);

}  // namespace vellumar::cli

#pragma once
// The `calendar` command's subcommands, one function each; cmd_calendar picks one by the
// second word (an unknown word lists the subscriptions).
#include <cstddef>
#include <filesystem>

#include <nlohmann/json_fwd.hpp>

#include "cli/cli_args.h"
#include "cli/command_reply.h"
#include "core/workspace/known_dirs.h"
#include "platform/result.h"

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

// `plain` lists the secrets older installs kept in plain files; `plain import` takes them over.
CommandReply calendar_plain(const CliArgs& args, const workspace::KnownDirs& dirs,
                            const std::filesystem::path& data);
// Replaces "calendar.json" from a JSON array read from `--file` or standard input.
CommandReply calendar_write(const CliArgs& args, const workspace::KnownDirs& dirs,
                            const std::filesystem::path& data);

}  // namespace vellumar::cli

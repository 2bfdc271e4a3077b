#pragma once
// `calendar google ...`: the Google Calendar sign-in, its cache and the hidden calendars.
#include <filesystem>

#include "cli/cli_args.h"
#include "cli/command_reply.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::cli {

// The words after "calendar google": none or unknown (status), client --file <path>, login,
// logout, refresh, on <id>, off <id>.
CommandReply calendar_google(const CliArgs& args, const std::filesystem::path& roaming,
                             const std::filesystem::path& data);
// The same in the shape of the `calendar` command's word table.
CommandReply calendar_google(const CliArgs& args, const workspace::KnownDirs& dirs,
                             const std::filesystem::path& data);

}  // namespace vellumar::cli

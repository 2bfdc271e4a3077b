#pragma once
// The reference documents and forms that the agents are told about: list, add or change,
// remove, open, upload forms, and the forms folder.
#include "app/shell/command.h"

namespace vellumar::app {

Result<Json> refs_list(const Json& args, CommandContext& ctx);
Result<Json> refs_put(const Json& args, CommandContext& ctx);
Result<Json> refs_remove(const Json& args, CommandContext& ctx);
Result<Json> refs_open(const Json& args, CommandContext& ctx);
Result<Json> refs_upload(const Json& args, CommandContext& ctx);
Result<Json> refs_upload_paths(const Json& args, CommandContext& ctx);
Result<Json> refs_form_dir(const Json& args, CommandContext& ctx);

CommandTable refs_commands();

}  // namespace vellumar::app

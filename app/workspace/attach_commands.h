#pragma once
// The documents the teacher attaches to a chat message (pickers, pasted content) and the copies
// kept of the documents an agent produced.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/command.h"
#include "platform/dialogs.h"

namespace vellumar::app {

// The native pickers the commands open; tests put their own answers in.
struct Pickers {
  std::function<Result<std::optional<std::filesystem::path>>(const platform::PickOptions&)> file;
  std::function<Result<std::vector<std::filesystem::path>>(const platform::PickOptions&)> files;
  std::function<Result<std::optional<std::filesystem::path>>(const platform::PickOptions&)> folder;
};
Pickers& pickers();

// Base64 read leniently: blanks skipped, the first "=" ends it, both alphabets at once.
[[nodiscard]] Result<std::string> decode_paste_base64(std::string_view text);
// The pasted file's name without characters a file name cannot hold; "붙인 파일" when none is
// left.
std::string clean_paste_name(std::string_view name);

Result<Json> pick_attach_files(const Json& args, CommandContext& ctx);
Result<Json> pick_attach_folder(const Json& args, CommandContext& ctx);
Result<Json> pick_any_file(const Json& args, CommandContext& ctx);
Result<Json> chat_save_paste(const Json& args, CommandContext& ctx);
Result<Json> outputs_keep(const Json& args, CommandContext& ctx);

CommandTable attach_commands();

}  // namespace vellumar::app

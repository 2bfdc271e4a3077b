#include "app/workspace/workspace_daily.h"

#include "app/shell/arg_decode.h"
#include "app/workspace/attach_commands.h"
#include "app/workspace/chat_commands.h"
#include "app/workspace/conversation_commands.h"
#include "app/workspace/model_commands.h"
#include "app/workspace/profile_commands.h"
#include "app/workspace/refs_commands.h"
#include "app/workspace/school_commands.h"

namespace vellumar::app {

Result<void> check_args(std::string_view command, std::span<const ArgSpec> keys,
                        const Json& args) {
  CommandRow row{command, Answer::Task, keys};
  return decode_args(row, args);
}

std::optional<std::string> opt_text(const Json& args, std::string_view key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(std::string(key));
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string text_or_empty(const Json& args, std::string_view key) {
  return opt_text(args, key).value_or("");
}

CommandTable workspace_commands_daily() {
  CommandTable all;
  for (CommandTable part : {chat_commands(), conversation_commands(), model_commands(),
                            attach_commands(), refs_commands(), school_commands(),
                            profile_commands()})
    for (auto& spec : part) all.push_back(std::move(spec));
  return all;
}

}  // namespace vellumar::app

#include "app/workspace/command_args.h"

#include "app/shell/arg_decode.h"

namespace vellumar::app {

Result<void> check_args(std::string_view command, std::span<const ArgSpec> specs,
                        const Json& args) {
  CommandRow row{command, Answer::Task, specs};
  return decode_args(row, args);
}

std::string text_arg(const Json& args, std::string_view key) {
  return args.at(std::string(key)).get<std::string>();
}

std::optional<std::string> opt_text_arg(const Json& args, std::string_view key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(std::string(key));
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool bool_arg(const Json& args, std::string_view key) { return args.at(std::string(key)).get<bool>(); }

std::string text_or_empty(const Json& args, std::string_view key) {
  return opt_text_arg(args, key).value_or("");
}

}  // namespace vellumar::app

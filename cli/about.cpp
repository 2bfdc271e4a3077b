#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/help.h"
#include "cli/json_text.h"
#include "platform/system_info.h"

namespace vellumar::cli {

CommandReply cmd_about(const CliArgs& args) {
  nlohmann::ordered_json about = {{"product", kProduct},
                                  {"version", kVersion},
                                  {"os", platform::os_word()},
                                  {"arch", platform::arch_word()}};
  if (args.json) return reply_ok(json_pretty(about));
  std::string text;
  for (const auto& [key, value] : about.items()) {
    if (!text.empty()) text += '\n';
    text += key + ": " + value.get<std::string>();
  }
  return reply_ok(text);
}

}  // namespace vellumar::cli

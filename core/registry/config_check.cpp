#include "core/registry/config_check.h"

#include <unordered_set>

#include <fmt/format.h>

#include "core/registry/json_scan.h"
#include "core/registry/toml_tables.h"
#include "core/registry/utf8.h"

namespace vellumar::registry {

ConfigCheck json_config_check() {
  return [](std::string_view, std::string_view after) -> std::optional<std::string> {
    const std::string_view body = strip_bom(after);
    if (is_blank_text(body)) return std::nullopt;
    auto read = read_json_config(body);
    if (!read) return json_error_text(read.error());
    return std::nullopt;
  };
}

ConfigCheck toml_config_check() {
  return [](std::string_view before, std::string_view after) -> std::optional<std::string> {
    const auto now = toml_unreadable_regions(strip_bom(after));
    if (now.empty()) return std::nullopt;
    std::unordered_set<std::string_view> known;
    for (const TomlUnreadable& u : toml_unreadable_regions(strip_bom(before)))
      known.insert(u.region);
    for (const TomlUnreadable& u : now)
      if (!known.contains(u.region)) return fmt::format("config.toml {} 째 줄을 읽지 못함", u.line);
    return std::nullopt;
  };
}

ConfigCheck config_check_for(workspace::FileFlavour flavour) {
  return flavour == workspace::FileFlavour::Toml ? toml_config_check() : json_config_check();
}

}  // namespace vellumar::registry

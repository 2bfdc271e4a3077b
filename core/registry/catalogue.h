#pragma once
// The catalogues of servers the program knows: its modules (servers it can register).
#include <optional>
#include <span>
#include <string_view>

namespace vellumar::registry {

// One module: a server the program can register with an agent. A module with a remote
// address is reached over HTTPS through the console's relay; the others run locally.
struct ModuleSpec {
  std::string_view id;
  std::string_view label;  // Korean display name
  std::string_view name;   // the server name written into agent files
  std::optional<std::string_view> remote_url;
  std::optional<std::string_view> info_url;
};

// The three modules, in catalogue order.
std::span<const ModuleSpec> module_specs();

// The module whose id equals `id` byte for byte, or null.
const ModuleSpec* module_by_id(std::string_view id);

}  // namespace vellumar::registry

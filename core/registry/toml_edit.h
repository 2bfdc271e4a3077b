#pragma once
// Writing and cutting a Codex server's tables, leaving every other line as it was.
#include <string>
#include <string_view>

#include "core/registry/json_text.h"
#include "core/registry/registry_error.h"

namespace vellumar::registry {

// A key as TOML: bare when it is made of ASCII letters, digits, "-" and "_"; else quoted.
std::string toml_key(std::string_view key);
std::string toml_value(const Json& value);

// [mcp_servers.<name>] and the owned keys of the entry, joined with `line_end`, no final one.
std::string toml_server_table(std::string_view name, const Json& entry,
                              std::string_view line_end);

// Puts the server's table in place of its old tables (or at the end), carrying over the key
// lines and deeper tables of the old ones that the program does not own. Fails with the shape
// error when an old value cannot be carried whole. A leading byte-order mark is kept.
[[nodiscard]] RegistryResult<std::string> toml_put_server(std::string_view text,
                                                          std::string_view name,
                                                          const Json& entry);

// The text without the server's tables and the blank lines after each.
std::string toml_remove_server(std::string_view text, std::string_view name);

// The refusal the writers give for a server that toml_one_line_check finds in one-line form.
RegistryError toml_one_line_error(std::string_view name);

}  // namespace vellumar::registry

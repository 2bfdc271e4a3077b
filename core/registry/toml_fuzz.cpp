// Fuzz target: Codex table finding, body reading, the one-line check and both TOML editors.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "core/registry/toml_body.h"
#include "core/registry/toml_edit.h"
#include "core/registry/toml_tables.h"
#include "core/registry/utf8.h"

using namespace vellumar::registry;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool has_server(std::string_view text, std::string_view name) {
  for (const auto& t : toml_tables(toml_lines(strip_bom(text))))
    if (toml_is_server_table(t, name)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto lines = toml_lines(text);
  size_t at = 0;
  for (const auto& l : lines) {
    check(l.start == at && l.start <= l.end && l.end <= l.next && l.next <= text.size());
    at = l.next;
  }
  check(at == text.size());
  const auto tables = toml_tables(lines);
  for (const auto& t : tables) check(t.header <= t.last && t.last < lines.size() && !t.keys.empty());
  (void)toml_read_body(text);
  (void)toml_read_pairs(text);

  std::string name = "x";
  for (const auto& t : tables)
    if (t.keys.size() >= 2 && t.keys[0] == "mcp_servers" && size % 2 == 0) {
      name = t.keys[1];
      break;
    }
  (void)toml_one_line_check(text, name);

  const Json entry = {{"command", "c"}, {"args", {"-y"}}, {"env", {{"K", "v"}}}};
  auto put = toml_put_server(text, name, entry);
  if (put) {
    check(put->starts_with(kBom) == text.starts_with(kBom));
    if (!has_server(text, name)) check(put->starts_with(text));
  }
  const std::string removed = toml_remove_server(text, name);
  check(removed.size() <= text.size());
  if (!has_server(text, name)) check(removed == text);
  if (put && !has_server(text, name)) {
    const std::string back = toml_remove_server(*put, name);
    check(back.starts_with(text));
  }
  return 0;
}

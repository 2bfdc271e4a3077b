// Fuzz target: Codex table finding, body reading, the one-line check, and the edits that
// `register`, `disconnect` and `privacy apply` make of a config.toml. Beyond not crashing: when
// the program's own reader reads the whole text, it reads the whole of every text an edit gives
// (a server put in, each server taken out in turn, the privacy switches set), and each edit
// holds exactly its change.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/registry/config_check.h"
#include "core/registry/privacy_edit.h"
#include "core/registry/server_entries.h"
#include "core/registry/target_file.h"
#include "core/registry/toml_body.h"
#include "core/registry/toml_edit.h"
#include "core/registry/toml_tables.h"
#include "core/registry/utf8.h"

using namespace vellumar::registry;
using vellumar::workspace::FileFlavour;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool has_server(std::string_view text, std::string_view name) {
  for (const auto& t : toml_tables(toml_lines(strip_bom(text))))
    if (toml_is_server_table(t, name)) return true;
  return false;
}

std::vector<McpEntry> entries_of(std::string_view text) {
  auto entries = parse_entries(FileFlavour::Toml, text);
  check(entries.has_value());
  return std::move(*entries);
}

// The entries of every other name, as Codex reads them.
std::vector<std::pair<std::string, Json>> others(std::string_view text, std::string_view name) {
  std::vector<std::pair<std::string, Json>> out;
  for (const McpEntry& e : entries_of(text))
    if (e.name != name) out.emplace_back(e.name, e.raw());
  return out;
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
  const TomlPairs pairs = toml_read_pairs(text);
  for (const TomlPair& p : pairs.pairs)
    check(p.start < p.value_start && p.value_start < p.end && p.end <= text.size() && !p.path.empty());
  if (!is_valid_utf8(text)) return 0;  // the writer refuses such a file before any edit

  // Only a text the reader reads whole promises a whole reading after the edit; in any other
  // the writer's own check stands guard.
  const bool whole = toml_unreadable_regions(strip_bom(text)).empty();
  const auto reads_back = [&](std::string_view after) {
    if (whole) check(!toml_config_check()(text, after).has_value());
  };

  std::vector<std::string> names;
  for (const McpEntry& e : entries_of(text))
    if (names.size() < 8) names.push_back(e.name);
  names.push_back("x");

  const Json entry = {{"command", "c"}, {"args", {"-y"}}, {"env", {{"K", "v"}}}};
  for (const std::string& name : names) {
    (void)toml_one_line_check(text, name);
    const auto rest = others(text, name);

    // disconnect
    NameRemoval each[1];
    const std::string one[] = {name};
    auto cut = remove_entries_edit(FileFlavour::Toml, text, one, each);
    check(cut.has_value() == !each[0].refused.has_value());
    if (cut) {
      const std::string after = cut->apply(text);
      check(after.size() <= text.size());
      reads_back(after);
      if (!has_server(text, name)) check(after == text);
      if (whole) {
        check(!has_server(after, name));
        check(others(after, name) == rest);
      }
    }

    // register
    auto put = put_entry_edit(FileFlavour::Toml, text, name, entry);
    if (put) {
      const std::string after = put->apply(text);
      check(after.starts_with(kBom) == text.starts_with(kBom));
      if (!has_server(text, name)) check(after.starts_with(text));
      reads_back(after);
      if (whole) {
        const McpEntry* put_in = nullptr;
        const auto now = entries_of(after);
        for (const McpEntry& e : now)
          if (e.name == name) put_in = &e;
        check(put_in != nullptr && put_in->command == "c");
        check(others(after, name) == rest);
      }
      if (!has_server(text, name)) {
        const std::string back = toml_remove_server(after, name);
        check(back.starts_with(text));
      }
    }
  }

  // privacy apply
  if (auto privacy = privacy_codex_edit(text)) {
    reads_back(*privacy);
    if (whole) check(codex_privacy_done(*privacy));
  }
  return 0;
}

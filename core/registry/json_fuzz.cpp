// Fuzz target: the tolerant reader, the span reader, and the edits that `register`,
// `disconnect` and `privacy apply` make of a JSON agent file. Beyond not crashing: the one-pass
// reader reads exactly what the tolerant reader reads, and every text an edit gives (a server
// put in, each server taken out in turn: first, middle, last, whatever comments stand around
// it, the privacy variables set) reads back with the program's own reader and holds exactly the
// change.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/registry/config_check.h"
#include "core/registry/json_edit.h"
#include "core/registry/json_scan.h"
#include "core/registry/privacy_edit.h"
#include "core/registry/server_entries.h"
#include "core/registry/target_file.h"
#include "core/registry/utf8.h"
#include "core/workspace/json_bounds.h"

using namespace vellumar::registry;
using vellumar::workspace::FileFlavour;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The server map as the agents read it, or null.
Json servers_of(std::string_view text) {
  const std::string_view body = strip_bom(text);
  if (is_blank_text(body)) return Json();
  auto read = read_json_config(body);
  check(read.has_value());
  return json_config_servers(body, *read);
}

// Reads back with the program's own reader, as the writer checks before its rename.
void reads_back(std::string_view before, std::string_view after) {
  check(!json_config_check()(before, after).has_value());
}

Json without(const Json& servers, const std::string& name) {
  Json out = Json::object();
  for (auto it = servers.begin(); it != servers.end(); ++it)
    if (it.key() != name) out[it.key()] = *it;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string body(strip_bom(text));
  const std::string blanked = blank_json_comments(body);
  check(blanked.size() == body.size());

  if (auto view = json_find_servers(blanked)) {
    check(view->top.end <= blanked.size());
    for (const auto& m : view->top.members)
      check(m.key_start < m.key_end && m.key_end <= m.value_start && m.value_start < m.value_end &&
            m.value_end <= view->top.end);
  }
  const auto original = parse_json_text(body);
  // The one-pass reader reads exactly what the tolerant reader reads, bounds included, and
  // notes the spans the span reader finds.
  const auto scan = json_scan(body);
  namespace ws = vellumar::workspace;
  check(scan.has_value() == (ws::json_within_bounds(blanked) &&
                             nlohmann::json::accept(ws::mend_lone_surrogates(blanked))));
  if (scan && scan->top_is_object) {
    auto spans = json_find_servers(blanked);
    check(spans.has_value() && spans->top.members == scan->view.top.members &&
          spans->servers.has_value() == scan->view.servers.has_value());
    if (spans->servers) check(spans->servers->members == scan->view.servers->members);
    check(original.has_value());
  }
  if (!is_valid_utf8(text)) return 0;  // the writer refuses such a file before any edit
  const bool readable = is_blank_text(body) || (scan && scan->top_is_object);

  // The names to take out: every server of the map (a few at most), and one that is not there.
  std::vector<std::string> names;
  if (readable && scan && scan->view.servers)
    for (const JsonMember& m : scan->view.servers->members)
      if (names.size() < 8 && std::find(names.begin(), names.end(), m.key) == names.end())
        names.push_back(m.key);
  names.push_back("vellumar-x");
  const Json before = readable ? servers_of(text) : Json();

  const Json wanted = {{"type", "stdio"}, {"command", "c"}, {"args", {"-y", "한"}}};
  for (const std::string& name : names) {
    // disconnect: every entry of the name goes, and nothing else changes.
    NameRemoval each[1];
    const std::string one[] = {name};
    auto cut = remove_entries_edit(FileFlavour::Json, text, one, each);
    check(cut.has_value() || !readable || each[0].refused || cut.error().kind == RegistryError::Kind::shape);
    if (cut && readable) {
      const std::string after = cut->apply(text);
      reads_back(text, after);
      check(after.starts_with(kBom) == text.starts_with(kBom));
      const Json left = servers_of(after);
      if (before.is_object()) {
        check(left.is_object() && !left.contains(name) && left == without(before, name));
        check(each[0].changed == before.contains(name));
      }
    }
    // register: the entry is set, every other server stays.
    auto put = put_entry_edit(FileFlavour::Json, text, name, wanted);
    if (put && readable) {
      const std::string after = put->apply(text);
      reads_back(text, after);
      const Json now = servers_of(after);
      check(now.is_object() && now.contains(name) && now[name]["command"] == "c");
      if (before.is_object()) check(without(now, name) == without(before, name));
      // Taken out again, the server is gone and the text still reads.
      NameRemoval again[1];
      auto back = remove_entries_edit(FileFlavour::Json, after, one, again);
      if (back) {
        const std::string out = back->apply(after);
        reads_back(after, out);
        check(!servers_of(out).is_object() || !servers_of(out).contains(name));
        if (before.is_object() && !before.empty() && !before.contains(name)) check(out == text);
      }
    }
  }

  // disconnect in Claude Code's project folders: each server taken out of its project's map.
  if (readable && scan && scan->top_is_object) {
    const auto projects = claude_project_entries(text);
    for (size_t i = 0; i < projects.size() && i < 8; ++i) {
      const std::pair<std::string, std::string> one{projects[i].project, projects[i].entry.name};
      auto cut = json_remove_project_edit(text, *scan, std::span(&one, 1));
      if (!cut) continue;
      const std::string after = cut->apply(text);
      reads_back(text, after);
      for (const ProjectEntry& left : claude_project_entries(after))
        check(left.project != one.first || left.entry.name != one.second);
    }
  }

  // privacy apply: the four variables set, the text still read.
  if (auto privacy = privacy_claude_edit(text); privacy && readable) {
    reads_back(text, *privacy);
    check(claude_privacy_done(*privacy));
  }
  return 0;
}

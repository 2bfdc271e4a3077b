// Properties of the editors over a corpus of real-looking agent configuration files: only the
// edited span changes, a strict reader sees exactly the change, and a server put in and taken
// out again leaves the original bytes.
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include "core/registry/json_edit.h"
#include "core/registry/toml_edit.h"
#include "core/registry/toml_tables.h"
#include "core/registry/utf8.h"
#include "testsupport/temp_home.h"

namespace vellumar::registry {
namespace {

namespace fs = std::filesystem;
using Plain = nlohmann::json;  // member order plays no part for the oracle

// A directory iterator has no fixed order, so sorting by name keeps runs and their failure output
// comparable. A missing folder throws here, while an empty one gives an empty list, which the
// tests catch with their minimum counts.
std::vector<std::pair<std::string, std::string>> corpus(const char* kind) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::directory_iterator(fs::path(VELLUMAR_TESTDATA) / "corpus" / kind)) {
    files.emplace_back(e.path().filename().string(), testing::read_file(e.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// One server started by a command and one reached by url, so both branches of codex_table run. The
// Hangul text makes byte offsets differ from character counts.
const Json kValues[] = {
    Json::parse(R"({"command": "npx", "args": ["-y", "@학교/도구"], "env": {"KEY": "값"}})"),
    Json::parse(R"({"type": "http", "url": "https://mcp.example.org/학교"})"),
};

// `after` is `before` with at most the bytes in [from, to) replaced.
::testing::AssertionResult only_span_changed(std::string_view before, std::string_view after,
                                             size_t from, size_t to) {
  const std::string_view head = before.substr(0, from);
  const std::string_view tail = before.substr(to);
  // The size test stops head and tail from sharing bytes. With before "aXa" and the span [1, 2),
  // after "a" both starts and ends with "a", but 1 < 2 fails it. When from equals to, all of
  // before must still be there around the inserted text.
  if (after.size() >= head.size() + tail.size() && after.starts_with(head) &&
      after.ends_with(tail))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "bytes outside [" << from << ", " << to
                                       << ") changed:\n" << after;
}

std::optional<Json> tolerant(std::string_view text) {
  auto v = parse_json_text(strip_bom(text));
  if (!v) return std::nullopt;
  return *v;
}

// With exceptions off, bad input comes back as a discarded value. Comments count as bad input
// here, so for a commented file this returns nullopt and the callers skip their strict checks.
std::optional<Plain> strict_json(std::string_view text) {
  Plain v = Plain::parse(strip_bom(text), nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

struct JsonSpans {
  std::optional<std::pair<size_t, size_t>> set, cut;
};

// Where setting or cutting server `name` may change the text.
JsonSpans json_spans(std::string_view text, std::string_view name) {
  const std::string_view body = strip_bom(text);
  // The finder works on the text without its byte order mark; adding off turns its positions back
  // into positions in the whole file.
  const size_t off = text.size() - body.size();
  // A blank file may be rewritten from end to end, the mark included, and has nothing to cut.
  if (is_blank_text(body)) return {std::pair{size_t{0}, text.size()}, {}};
  // Positions found in the blanked copy are applied to the real text, so this relies on blanking
  // keeping each byte in its place.
  const std::string blanked = blank_json_comments(body);
  auto view = json_find_servers(blanked);
  if (!view) return {};
  const auto at = [&](size_t a, size_t b) { return std::pair{a + off, b + off}; };
  JsonSpans s;
  if (view->servers) {
    const auto& ms = view->servers->members;
    for (size_t i = 0; i < ms.size(); ++i) {
      if (ms[i].key != name) continue;
      s.set = at(ms[i].value_start, ms[i].value_end);
      // The only member takes the whole map with it, braces included, so the editor is free to
      // write the empty map as it likes.
      if (ms.size() == 1) {
        s.cut = at(view->servers->open, view->servers->end);
      } else {
        // The span reaches from the previous value to the next key because one of the two commas
        // has to go. Cutting b from {"a":1,"b":2,"c":3} may touch only the text from after the 1
        // up to the key c. The first member starts just inside the opening brace and the last
        // stops just before the closing one.
        s.cut = at(i > 0 ? ms[i - 1].value_end : view->servers->open + 1,
                   i + 1 < ms.size() ? ms[i + 1].key_start : view->servers->end - 1);
      }
      return s;
    }
    // A new name in a map with members gets an empty span after the last value: text may be put in
    // there, but no existing byte may change. An empty map may be rewritten whole.
    s.set = ms.empty() ? at(view->servers->open, view->servers->end)
                       : at(ms.back().value_end, ms.back().value_end);
  } else if (view->non_object_index) {
    // mcpServers is there but holds something other than an object, so only that value may be
    // replaced.
    const auto& m = view->top.members[*view->non_object_index];
    s.set = at(m.value_start, m.value_end);
  } else if (view->top.members.empty()) {
    s.set = at(view->top.open, view->top.end);
  } else {
    s.set = at(view->top.members.back().value_end, view->top.members.back().value_end);
  }
  return s;
}

// A text without a line feed gives false, so one-line files skip the line-end checks. "a\r\nb\n"
// gives false too, because its second line feed stands alone.
bool crlf_only(std::string_view t) {
  for (size_t p = t.find('\n'); p != std::string_view::npos; p = t.find('\n', p + 1))
    if (p == 0 || t[p - 1] != '\r') return false;
  return t.find('\n') != std::string_view::npos;
}

// The text must already parse, since the result is dereferenced unchecked. A failed ASSERT in here
// ends only this call, and the caller's loop goes on.
void check_json_set(const std::string& file, const std::string& text, const std::string& name,
                    const Json& value) {
  SCOPED_TRACE(file + " set " + name);
  const Json original = *tolerant(text);
  auto out = write_json_text(text, "mcpServers", name, value);
  ASSERT_TRUE(out) << json_error_text(out.error());
  Json expected = original;
  // operator[] adds a missing member as null, so a missing map and one of the wrong kind both
  // become an empty object here.
  if (!expected["mcpServers"].is_object()) expected["mcpServers"] = Json::object();
  expected["mcpServers"][name] = value;
  EXPECT_EQ(tolerant(*out), expected);
  if (strict_json(text)) {
    // Going through dump and parse turns the expected value into the strict reader's own type.
    EXPECT_EQ(strict_json(*out), Plain::parse(expected.dump())) << *out;
  }
  const auto spans = json_spans(text, name);
  ASSERT_TRUE(spans.set);
  EXPECT_TRUE(only_span_changed(text, *out, spans.set->first, spans.set->second));
  // In a blank file the allowed span covers the byte order mark as well, so there only this line
  // notices it being lost or added.
  EXPECT_EQ(out->starts_with(kBom), text.starts_with(kBom));
  if (crlf_only(text)) {
    EXPECT_TRUE(crlf_only(*out)) << *out;
  }
}

TEST(JsonCorpus, SettingAndCuttingChangeOnlyTheirSpan) {
  const auto files = corpus("json");
  // Without a minimum count, a corpus folder that lost its files would let the loop pass without
  // checking anything.
  ASSERT_GE(files.size(), 15u);
  for (const auto& [file, text] : files) {
    auto original = tolerant(text);
    ASSERT_TRUE(original) << file;
    std::vector<std::string> existing;
    // On a file without mcpServers this adds a null member to the parsed copy. That does no harm:
    // existing then stays empty, and the comparison below puts an object in its place.
    if ((*original)["mcpServers"].is_object())
      for (auto it = (*original)["mcpServers"].begin(); it != (*original)["mcpServers"].end(); ++it)
        existing.push_back(it.key());

    for (const Json& value : kValues) {
      check_json_set(file, text, "vellumar-도구", value);
      // In and out again: the original bytes, wherever a server map with members was there.
      auto in = write_json_text(text, "mcpServers", "vellumar-도구", value);
      ASSERT_TRUE(in);
      auto out = remove_json_member(*in, "vellumar-도구");
      ASSERT_TRUE(out) << file;
      if (!existing.empty()) {
        EXPECT_EQ(*out, text) << file;
      } else {
        // The map made for the new server stays behind as an empty object, so the values are
        // compared here and not the bytes.
        Json expected = *original;
        expected["mcpServers"] = Json::object();
        EXPECT_EQ(tolerant(*out), expected) << file;
      }
      for (const auto& name : existing) check_json_set(file, text, name, value);
    }

    for (const auto& name : existing) {
      SCOPED_TRACE(file + " cut " + name);
      auto out = remove_json_member(text, name);
      ASSERT_TRUE(out) << json_error_text(out.error());
      Json expected = *original;
      expected["mcpServers"].erase(name);
      EXPECT_EQ(tolerant(*out), expected) << *out;
      if (strict_json(text)) {
        // A comma left behind, as in {"a": 1,}, makes the strict reader refuse the result.
        EXPECT_TRUE(strict_json(*out)) << *out;
      }
      const auto spans = json_spans(text, name);
      ASSERT_TRUE(spans.cut);
      EXPECT_TRUE(only_span_changed(text, *out, spans.cut->first, spans.cut->second));
      if (crlf_only(text)) {
        EXPECT_TRUE(crlf_only(*out)) << *out;
      }
    }
  }
}

// Each as_ call gives a null pointer when the node is of another kind, so the first match decides,
// and tables and arrays recurse.
Plain from_toml(const toml::node& n) {
  if (auto t = n.as_table()) {
    Plain o = Plain::object();
    for (auto&& [k, v] : *t) o[std::string(k.str())] = from_toml(v);
    return o;
  }
  if (auto a = n.as_array()) {
    Plain arr = Plain::array();
    for (auto&& v : *a) arr.push_back(from_toml(v));
    return arr;
  }
  if (auto s = n.as_string()) return s->get();
  if (auto i = n.as_integer()) return i->get();
  if (auto f = n.as_floating_point()) return f->get();
  if (auto b = n.as_boolean()) return b->get();
  // Dates and times do not occur in server tables; mark them so that a comparison shows them.
  return "<date or time>";
}

std::optional<Plain> strict_toml(std::string_view text) {
  try {
    return from_toml(toml::parse(text));
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

// Keys that a put replaces or drops; other keys in an existing table must survive it. http_headers
// is listed although codex_table does not produce it, so an old one has to be gone afterwards.
constexpr const char* kOwned[] = {"command", "args", "env", "startup_timeout_sec", "url",
                                  "http_headers"};

// The table a put should write. The first of kValues gives command, args, env and a timeout of 60;
// the second gives url alone, as its type is not carried over.
Plain codex_table(const Json& value) {
  Plain t = Plain::object();
  if (value.contains("command")) {
    t["command"] = value["command"];
    if (value.contains("args")) t["args"] = Plain::parse(value["args"].dump());
    if (value.contains("env")) t["env"] = Plain::parse(value["env"].dump());
    t["startup_timeout_sec"] = 60;
  }
  if (value.contains("url")) t["url"] = value["url"];
  return t;
}

Plain without_server(Plain config, const std::string& name) {
  if (config.contains("mcp_servers")) {
    config["mcp_servers"].erase(name);
    // Dropping the emptied parent makes a file that still has a bare mcp_servers table equal to
    // one that has none.
    if (config["mcp_servers"].empty()) config.erase("mcp_servers");
  }
  return config;
}

// Where the tables of `name` begin, and where the text after them (blank lines skipped) begins.
std::pair<size_t, size_t> toml_span(std::string_view text, const std::string& name) {
  const std::string_view body = strip_bom(text);
  const size_t off = text.size() - body.size();
  const auto lines = toml_lines(body);
  const auto tables = toml_tables(lines);
  // With no table found the pair stays {size, 0}. Head and tail are then both the whole text, so a
  // non-empty file left unchanged fails only_span_changed.
  size_t from = text.size(), to = 0;
  for (const auto& t : tables) {
    if (!toml_is_server_table(t, name)) continue;
    from = std::min(from, lines[t.header].start + off);
    size_t end = body.size();
    for (size_t i = t.last + 1; i < lines.size(); ++i)
      if (!is_blank_text(lines[i].text)) {
        end = lines[i].start;
        break;
      }
    // A server can own several tables, such as its env table, so the span runs from the earliest
    // header to the furthest end and takes in whatever lies between them.
    to = std::max(to, end + off);
  }
  return {from, to};
}

TEST(TomlCorpus, PutAndRemoveChangeOnlyTheServerAsAStrictReaderSees) {
  const auto files = corpus("toml");
  ASSERT_GE(files.size(), 10u);
  for (const auto& [file, text] : files) {
    auto original = strict_toml(text);
    ASSERT_TRUE(original) << file;
    std::vector<std::string> existing;
    if (original->contains("mcp_servers"))
      for (auto& [k, v] : (*original)["mcp_servers"].items()) existing.push_back(k);

    for (const Json& value : kValues) {
      // The first name needs quotes as a TOML key, the second can stand bare.
      for (const std::string name : {"vellumar-도구", "school_tool"}) {
        SCOPED_TRACE(file + " put new " + name);
        ASSERT_FALSE(toml_one_line_check(text, name));
        auto out = toml_put_server(text, name, value);
        ASSERT_TRUE(out) << registry_error_text(out.error());
        // A new server goes after the existing text, which must stay byte for byte as a prefix.
        EXPECT_TRUE(out->starts_with(text)) << *out;
        Plain expected = *original;
        expected["mcp_servers"][name] = codex_table(value);
        EXPECT_EQ(strict_toml(*out), expected) << *out;
        if (crlf_only(text)) {
          EXPECT_TRUE(crlf_only(*out)) << *out;
        }
        const std::string back = toml_remove_server(*out, name);
        ASSERT_TRUE(back.starts_with(text)) << back;
        // What stays is at most the blank line that set the table apart.
        const std::string rest = back.substr(text.size());
        EXPECT_EQ(rest.find_first_not_of("\r\n"), std::string::npos) << back;
        // A text that is empty or already ends in a blank line needs no separator, so here the way
        // back must be exact.
        if (text.empty() || text.ends_with("\n\n") || text.ends_with("\r\n\r\n")) {
          EXPECT_EQ(back, text);
        }
      }
      for (const auto& name : existing) {
        SCOPED_TRACE(file + " replace " + name);
        auto out = toml_put_server(text, name, value);
        ASSERT_TRUE(out) << registry_error_text(out.error());
        const auto got = strict_toml(*out);
        ASSERT_TRUE(got) << *out;
        Plain table = codex_table(value);
        // Keys outside kOwned are carried over from the old table into the expected one.
        for (auto& [k, v] : (*original)["mcp_servers"][name].items())
          if (std::find(std::begin(kOwned), std::end(kOwned), k) == std::end(kOwned)) table[k] = v;
        EXPECT_EQ((*got)["mcp_servers"][name], table) << *out;
        // The server's own table was compared above; this compares everything else in the file.
        EXPECT_EQ(without_server(*got, name), without_server(*original, name)) << *out;
        const auto [from, to] = toml_span(text, name);
        EXPECT_TRUE(only_span_changed(text, *out, from, to));
      }
    }
    for (const auto& name : existing) {
      SCOPED_TRACE(file + " remove " + name);
      const std::string out = toml_remove_server(text, name);
      EXPECT_EQ(strict_toml(out), without_server(*original, name)) << out;
      const auto [from, to] = toml_span(text, name);
      EXPECT_TRUE(only_span_changed(text, out, from, to));
      // Removing a server that is already gone must leave the text as it is.
      EXPECT_EQ(toml_remove_server(out, name), out);
    }
  }
}

}  // namespace
}  // namespace vellumar::registry

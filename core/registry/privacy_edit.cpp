#include "core/registry/privacy_edit.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/registry/json_edit.h"
#include "core/registry/json_text.h"
#include "core/registry/toml_body.h"
#include "core/registry/toml_tables.h"
#include "core/registry/utf8.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::registry {

static bool env_member_is_one(const Json& doc, std::string_view name) {
  if (!doc.is_object()) return false;
  auto env = doc.find("env");
  if (env == doc.end() || !env->is_object()) return false;
  auto member = env->find(std::string(name));
  return member != env->end() && member->is_string() && member->get<std::string>() == "1";
}

std::optional<std::string> claude_settings_strict_fault(std::string_view text) {
  const std::string_view body = strip_bom(text);
  if (is_blank_text(body)) return std::nullopt;
  const std::string blanked = blank_json_comments(body);
  for (size_t at = 0; at < body.size(); ++at) {
    if (body[at] == blanked[at]) continue;
    const size_t line = workspace::text_place(body, at).line;
    return body[at] == ',' ? fmt::format("{} 째 줄에 끝 쉼표가 있음", line)
                           : fmt::format("{} 째 줄에 주석이 있음", line);
  }
  if (auto fault = workspace::json_reader_fault(workspace::mend_lone_surrogates(body))) {
    const auto place = workspace::text_place(body, fault->byte);
    return fmt::format("{} 째 줄 {} 째 칸을 읽지 못함", place.line, place.column);
  }
  return std::nullopt;
}

RegistryResult<std::string> privacy_claude_edit(std::string_view text) {
  std::string out(text);
  for (std::string_view name : kClaudePrivacyEnv) {
    auto doc = parse_json_text(strip_bom(out));
    if (!doc) return std::unexpected(registry_error_of(doc.error()));
    // A member already set stays byte for byte as the teacher wrote it.
    if (env_member_is_one(*doc, name)) continue;
    auto next = write_json_text(out, "env", name, Json("1"));
    if (!next) return std::unexpected(registry_error_of(next.error()));
    out = std::move(*next);
  }
  return out;
}

bool claude_privacy_done(std::string_view text) {
  auto doc = parse_json_text(strip_bom(text));
  if (!doc) return false;
  for (std::string_view name : kClaudePrivacyEnv)
    if (!env_member_is_one(*doc, name)) return false;
  return true;
}

static std::string refusal(std::string_view table) {
  return "config.toml 을 자리만 고칠 수 없는 꼴입니다(" + std::string(table) + " 를 맨 위에 한 줄로 적음)";
}

// One table: set its "enabled" value, add the line after the header, or append the table. Only
// the table's own top-level pairs count, read where each starts and ends: the text of a string or
// of an array is never a setting, and only the value is replaced, its comment kept.
static RegistryResult<std::string> set_enabled_false(const std::string& text, std::string_view table,
                                                     const std::string& le) {
  const auto lines = toml_lines(text);
  const auto tables = toml_tables(lines);
  const auto in_string = toml_string_lines(lines);
  const size_t first_header = tables.empty() ? lines.size() : tables.front().header;
  for (size_t i = 0; i < first_header; ++i) {
    // A dotted key or an inline table at the top level would clash with an added table.
    if (in_string[i] || !toml_is_content_line(lines[i].text)) continue;
    if (auto key = toml_line_key(lines[i].text); key && key->front() == table)
      return std::unexpected(RegistryError::shape(refusal(table)));
  }
  for (const TomlTable& t : tables) {
    if (t.keys != std::vector<std::string>{std::string(table)}) continue;
    const size_t from = lines[t.header].next;
    const size_t to = t.last > t.header ? lines[t.last].end : from;
    const TomlPairs pairs = toml_read_pairs(std::string_view(text).substr(from, to - from));
    for (const TomlPair& pair : pairs.pairs) {
      if (pair.path != std::vector<std::string>{"enabled"}) continue;
      const size_t value_at = from + pair.value_start;
      if (std::string_view(text).substr(value_at, pair.end - pair.value_start) == "false")
        return text;
      return text.substr(0, value_at) + "false" + text.substr(from + pair.end);
    }
    const TomlLine& head = lines[t.header];
    std::string added = head.next == head.end ? le + "enabled = false" : "enabled = false" + le;
    return text.substr(0, head.next) + added + text.substr(head.next);
  }
  std::string out = text;
  if (!out.empty() && !out.ends_with("\n")) out += le;
  return out + "[" + std::string(table) + "]" + le + "enabled = false" + le;
}

RegistryResult<std::string> privacy_codex_edit(std::string_view text) {
  // The table finder does not look past a byte-order mark; it is set aside and put back.
  const bool bom = text.starts_with(kBom);
  std::string out(strip_bom(text));
  const std::string le = out.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  for (std::string_view table : kCodexPrivacyTables) {
    auto next = set_enabled_false(out, table, le);
    if (!next) return next;
    out = std::move(*next);
  }
  return (bom ? std::string(kBom) : std::string()) + out;
}

// Done exactly when the editor would leave the text as it is.
bool codex_privacy_done(std::string_view text) {
  auto edited = privacy_codex_edit(text);
  return edited && *edited == text;
}

}  // namespace vellumar::registry

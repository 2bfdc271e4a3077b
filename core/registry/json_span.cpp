#include "core/registry/json_span.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/registry/utf8.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::registry {

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

size_t skip_ws(std::string_view t, size_t p) {
  while (p < t.size() && is_ws(t[p])) ++p;
  return p;
}

std::unexpected<std::string> fail_at(std::string_view message, size_t pos) {
  return std::unexpected(fmt::format("{}, {} 바이트째", message, pos));
}

std::expected<size_t, std::string> scan_string(std::string_view t, size_t p) {
  if (p >= t.size() || t[p] != '"') return fail_at("따옴표가 없음", p);
  const size_t end = json_string_end(t, p + 1);
  if (end == std::string_view::npos) return fail_at("문자열이 닫히지 않음", t.size());
  return end;
}

// The key between its quotation marks, with escapes decoded by the JSON reader. Keys of deeper
// objects are only checked (`keep` false): their text is never used.
std::expected<std::string, std::string> decode_key(std::string_view t, size_t start, size_t end,
                                                   bool keep) {
  const std::string_view inner = t.substr(start + 1, end - start - 2);
  bool plain = true;
  for (char c : inner)
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20) plain = false;
  if (plain && !keep) return std::string();
  if (plain && is_valid_utf8(inner)) return std::string(inner);
  try {
    return nlohmann::json::parse(workspace::mend_lone_surrogates(t.substr(start, end - start)))
        .get<std::string>();
  } catch (const nlohmann::json::exception& e) {
    return fail_at(e.what(), start);
  }
}

// One value at p. Nested values are walked with an explicit stack, held to the depth limit.
// When `record` is set and the value is an object, its own members go there.
std::expected<JsonSpan, std::string> read_value(std::string_view t, size_t p,
                                                JsonSpanObject* record) {
  const size_t n = t.size();
  p = skip_ws(t, p);
  if (p >= n) return fail_at("글이 끝남", p);
  const size_t start = p;
  std::vector<char> stack;
  JsonMember pending;
  enum class At { value, member, element, after } at = At::value;
  for (;;) {
    switch (at) {
      case At::value: {
        const char c = t[p];
        if (c == '"') {
          auto e = scan_string(t, p);
          if (!e) return std::unexpected(e.error());
          p = *e;
          at = At::after;
        } else if (c == '{' || c == '[') {
          if (stack.size() >= workspace::kJsonDepthLimit) return fail_at("너무 깊이 겹침", p);
          if (c == '{' && stack.empty() && record) record->open = p;
          stack.push_back(c);
          ++p;
          at = c == '{' ? At::member : At::element;
        } else {
          size_t q = p;
          while (q < n && !is_ws(t[q]) && t[q] != ',' && t[q] != ']' && t[q] != '}') ++q;
          if (q == p) return fail_at("값이 없음", p);
          p = q;
          at = At::after;
        }
        break;
      }
      case At::member: {
        p = skip_ws(t, p);
        if (p < n && t[p] == '}') {
          ++p;
          stack.pop_back();
          if (stack.empty() && record) record->end = p;
          at = At::after;
          break;
        }
        const size_t key_start = p;
        auto key_end = scan_string(t, p);
        if (!key_end) return std::unexpected(key_end.error());
        const bool keep = stack.size() == 1 && record;
        auto key = decode_key(t, key_start, *key_end, keep);
        if (!key) return std::unexpected(key.error());
        p = skip_ws(t, *key_end);
        if (p >= n || t[p] != ':') return fail_at(": 가 없음", p);
        p = skip_ws(t, p + 1);
        if (p >= n) return fail_at("글이 끝남", p);
        if (keep) {
          pending = JsonMember{std::move(*key), key_start, *key_end, p, 0};
        }
        at = At::value;
        break;
      }
      case At::element:
        p = skip_ws(t, p);
        if (p < n && t[p] == ']') {
          ++p;
          stack.pop_back();
          at = At::after;
          break;
        }
        if (p >= n) return fail_at("글이 끝남", p);
        at = At::value;
        break;
      case At::after: {
        if (stack.empty()) return JsonSpan{start, p};
        const bool in_object = stack.back() == '{';
        if (in_object && stack.size() == 1 && record) {
          pending.value_end = p;
          record->members.push_back(std::move(pending));
          pending = {};
        }
        p = skip_ws(t, p);
        const char close = in_object ? '}' : ']';
        if (p < n && t[p] == ',') {
          ++p;
          at = in_object ? At::member : At::element;
        } else if (p < n && t[p] == close) {
          ++p;
          stack.pop_back();
          if (stack.empty() && record) record->end = p;
        } else {
          return fail_at(in_object ? "객체가 이상함" : "배열이 이상함", p);
        }
        break;
      }
    }
  }
}

}  // namespace

std::expected<JsonSpanObject, std::string> json_read_object(std::string_view text, size_t pos) {
  if (pos >= text.size() || text[pos] != '{') return fail_at("{ 가 없음", pos);
  JsonSpanObject object;
  auto span = read_value(text, pos, &object);
  if (!span) return std::unexpected(span.error());
  return object;
}

std::expected<JsonSpan, std::string> json_read_string(std::string_view text, size_t pos) {
  auto end = scan_string(text, pos);
  if (!end) return std::unexpected(end.error());
  return JsonSpan{pos, *end};
}

std::expected<JsonSpan, std::string> json_read_value(std::string_view text, size_t pos) {
  return read_value(text, pos, nullptr);
}

JsonResult<ServersView> json_find_servers(std::string_view blanked) {
  // Like the one-pass reader and the JSON reader, one byte-order mark at the very start is
  // passed over: a file that carries two still reads the same in every reader.
  const size_t p = skip_ws(blanked, blanked.starts_with(kBom) ? kBom.size() : 0);
  if (p >= blanked.size() || blanked[p] != '{') {
    return std::unexpected(JsonFailure::not_an_object());
  }
  auto top = json_read_object(blanked, p);
  if (!top) return std::unexpected(JsonFailure::because(top.error()));
  // Whatever follows the object would be lost on the agent's next write, or stop it reading.
  if (const size_t after = skip_ws(blanked, top->end); after < blanked.size())
    return std::unexpected(JsonFailure::because(fmt::format("뒤에 글이 더 있음, {} 바이트째", after)));
  ServersView view;
  view.top = std::move(*top);
  for (size_t i = 0; i < view.top.members.size(); ++i) {
    const JsonMember& m = view.top.members[i];
    if (m.key != "mcpServers") continue;
    if (blanked[m.value_start] == '{') {
      if (view.servers_index) continue;
      auto servers = json_read_object(blanked, m.value_start);
      if (!servers) return std::unexpected(JsonFailure::because(servers.error()));
      view.servers_index = i;
      view.servers = std::move(*servers);
    } else if (!view.non_object_index) {
      view.non_object_index = i;
    }
  }
  return view;
}

}  // namespace vellumar::registry

#include "core/registry/json_edit.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/registry/utf8.h"

namespace vellumar::registry {

namespace {

bool is_indent_char(char c) { return c == ' ' || c == '\t'; }

size_t line_start(std::string_view t, size_t pos) {
  const size_t nl = t.rfind('\n', pos == 0 ? 0 : pos - 1);
  return (pos == 0 || nl == std::string_view::npos) ? 0 : nl + 1;
}

std::string json_string(std::string_view s) {
  return Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Agents read the last of repeated members while the editors would change the first: refuse
// rather than report a change the agent never sees.
std::optional<JsonFailure> refuse_repeated(const JsonSpanObject& object, std::string_view key) {
  size_t count = 0;
  for (const JsonMember& m : object.members) count += m.key == key;
  if (count < 2) return std::nullopt;
  return JsonFailure::refused(fmt::format(
      "설정 파일을 자리만 고칠 수 없는 꼴입니다({} 이(가) 두 번 적힘)", json_string(key)));
}

const JsonMember* first_member(const JsonSpanObject& object, std::string_view key) {
  for (const JsonMember& m : object.members)
    if (m.key == key) return &m;
  return nullptr;
}

std::string splice(std::string_view text, size_t from, size_t to, std::string_view with) {
  std::string out;
  out.reserve(text.size() - (to - from) + with.size());
  out.append(text.substr(0, from));
  out.append(with);
  out.append(text.substr(to));
  return out;
}

// The text of `object` with member `key` = `value` added after its last member.
std::string insert_member(std::string_view text, const JsonSpanObject& object,
                          const JsonLayout& layout, std::string_view key, const Json& value) {
  if (object.members.empty()) {
    const size_t ls = line_start(text, object.open);
    size_t k = ls;
    while (k < object.open && is_indent_char(text[k])) ++k;
    const std::string indent(text.substr(ls, k - ls));
    std::string fresh;
    if (text.find('\n') != std::string_view::npos) {
      const std::string inner = indent + layout.unit;
      fresh = "{" + layout.line_end + inner + json_string(key) + ": " +
              write_json_value(value, inner, layout) + layout.line_end + indent + "}";
    } else {
      fresh = "{" + json_string(key) + ":" + write_json_value(value, std::nullopt, layout) + "}";
    }
    return splice(text, object.open, object.end, fresh);
  }
  const JsonMember& last = object.members.back();
  const std::optional<std::string> indent = json_member_indent(text, last);
  std::string add = ",";
  if (indent) {
    add += layout.line_end + *indent;
  } else if (object.members.size() >= 2) {
    const JsonMember& before = object.members[object.members.size() - 2];
    const std::string_view gap = text.substr(before.value_end, last.key_start - before.value_end);
    if (gap.find(' ') != std::string_view::npos) add += " ";
  }
  add += json_string(key);
  const std::string_view colon = text.substr(last.key_end, last.value_start - last.key_end);
  add += colon.find(' ') != std::string_view::npos ? ": " : ":";
  add += write_json_value(value, indent, layout);
  return splice(text, last.value_end, last.value_end, add);
}

std::string replace_value(std::string_view text, const JsonMember& m, const JsonLayout& layout,
                          const Json& value) {
  return splice(text, m.value_start, m.value_end,
                write_json_value(value, json_member_indent(text, m), layout));
}

bool has_line_comment(std::string_view text, std::string_view blanked, size_t from, size_t to) {
  for (size_t p = from; p + 1 < to; ++p)
    if (text[p] == '/' && text[p + 1] == '/' && blanked[p] == ' ') return true;
  return false;
}

// After `from`, only spaces, tabs and at most one carriage return before a line feed: the
// position after that line feed; otherwise `otherwise`.
size_t through_line_feed(std::string_view blanked, size_t from, size_t otherwise) {
  size_t q = from;
  int returns = 0;
  while (q < blanked.size() &&
         (is_indent_char(blanked[q]) || (blanked[q] == '\r' && returns++ == 0)))
    ++q;
  return q < blanked.size() && blanked[q] == '\n' ? q + 1 : otherwise;
}

// Cuts member `index` out of `object`. `text` and `blanked` have the same length.
std::string cut_member(std::string_view text, std::string_view blanked,
                       const JsonSpanObject& object, size_t index) {
  const auto& ms = object.members;
  const JsonMember& m = ms[index];
  if (ms.size() == 1) return splice(text, object.open, object.end, "{}");
  const size_t n = blanked.size();
  size_t after = m.value_end;
  {
    size_t q = after;
    while (q < n && is_indent_char(blanked[q])) ++q;
    if (q < n && blanked[q] == ',') after = q + 1;
  }
  const bool comma_followed = after != m.value_end;
  const bool own_line = json_member_indent(text, m).has_value();
  if (index + 1 < ms.size()) {
    const size_t limit = ms[index + 1].key_start;
    size_t start = m.key_start;
    size_t end = after;
    while (end < n && is_indent_char(blanked[end])) ++end;
    if (own_line) {
      start = line_start(text, m.key_start);
      end = through_line_feed(blanked, after, end);
    }
    end = std::min(end, limit);
    std::string out = splice(text, start, end, "");
    if (!comma_followed) {
      // The separating comma stands further on (after a line break or a comment): it must go
      // too, or the next member would follow a stray comma.
      const size_t comma = blanked.find(',', m.value_end);
      if (comma != std::string_view::npos && comma >= end && comma < limit) {
        out.erase(comma - (end - start), 1);
      }
    }
    return out;
  }
  // The last of several members.
  const JsonMember& prev = ms[index - 1];
  size_t start = m.key_start;
  size_t end = after;
  if (own_line) {
    const size_t ls = line_start(text, m.key_start);
    if (has_line_comment(text, blanked, prev.value_end, ls)) {
      // Joining this line onto the previous one would put what follows into its line comment:
      // keep the line break and cut only this line's own text.
      start = ls;
      end = through_line_feed(blanked, after, end);
    } else {
      start = ls > 0 ? ls - 1 : 0;
      if (start > 0 && text[start - 1] == '\r') --start;
    }
  }
  if (comma_followed) return splice(text, start, end, "");
  const size_t comma = blanked.find(',', prev.value_end);
  if (comma == std::string_view::npos || comma >= start) return splice(text, start, end, "");
  bool only_space = true;
  for (size_t k = comma + 1; k < start; ++k) only_space = only_space && is_indent_char(blanked[k]);
  if (!own_line && only_space) {
    // ", " then the member: take the separator with it, so that an inserted member comes out
    // again without a trace.
    return splice(text, comma, end, "");
  }
  std::string out = splice(text, start, end, "");
  out.erase(comma, 1);
  return out;
}

struct Prepared {
  Prepared() = default;
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  std::string_view bom;
  std::string_view body;
  std::string storage;
  std::string_view blanked;  // the body itself when it holds no comments
  ServersView view;
};

// Fills `p` in place: `blanked` may point into `p.storage`, so a Prepared is never moved.
std::optional<JsonFailure> prepare(std::string_view text, Prepared& p) {
  p.body = strip_bom(text);
  p.bom = text.substr(0, text.size() - p.body.size());
  p.blanked = blank_json_comments_if_any(p.body, p.storage);
  auto view = json_find_servers(p.blanked);
  if (!view) return view.error();
  p.view = std::move(*view);
  return std::nullopt;
}

std::string with_bom(std::string_view bom, std::string body) {
  if (bom.empty()) return body;
  return std::string(bom) + body;
}

}  // namespace

std::optional<std::string> json_member_indent(std::string_view text, const JsonMember& m) {
  const size_t ls = line_start(text, m.key_start);
  for (size_t k = ls; k < m.key_start; ++k)
    if (!is_indent_char(text[k])) return std::nullopt;
  return std::string(text.substr(ls, m.key_start - ls));
}

JsonLayout json_layout(std::string_view text, const JsonSpanObject& top) {
  JsonLayout layout;
  if (text.find("\r\n") != std::string_view::npos) layout.line_end = "\r\n";
  if (!top.members.empty()) {
    const auto indent = json_member_indent(text, top.members.front());
    if (indent && !indent->empty()) layout.unit = *indent;
  }
  return layout;
}

std::string write_json_value(const Json& value, const std::optional<std::string>& indent,
                             const JsonLayout& layout) {
  if (!indent || value.empty() || !value.is_structured()) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  const std::string inner = *indent + layout.unit;
  std::string out = value.is_object() ? "{" : "[";
  bool first = true;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!first) out += ",";
    first = false;
    out += layout.line_end;
    out += inner;
    if (value.is_object()) {
      out += json_string(it.key());
      out += ": ";
    }
    out += write_json_value(*it, inner, layout);
  }
  out += layout.line_end;
  out += *indent;
  out += value.is_object() ? "}" : "]";
  return out;
}

JsonResult<std::string> write_json_text(std::string_view text, std::string_view first_key,
                                        std::string_view second_key, const Json& value) {
  const std::string_view body = strip_bom(text);
  const std::string_view bom = text.substr(0, text.size() - body.size());
  if (is_blank_text(body)) {
    Json fresh = Json::object();
    fresh[std::string(first_key)][std::string(second_key)] = value;
    return with_bom(bom, write_json_value(fresh, "", JsonLayout{}) + "\n");
  }
  Prepared p;
  if (auto failure = prepare(text, p)) return std::unexpected(*failure);
  if (auto refusal = refuse_repeated(p.view.top, first_key)) return std::unexpected(*refusal);
  const JsonLayout layout = json_layout(p.body, p.view.top);
  const JsonMember* outer = first_member(p.view.top, first_key);
  if (outer == nullptr) {
    Json wrapped = Json::object();
    wrapped[std::string(second_key)] = value;
    return with_bom(bom, insert_member(p.body, p.view.top, layout, first_key, wrapped));
  }
  if (p.blanked[outer->value_start] != '{') {
    Json wrapped = Json::object();
    wrapped[std::string(second_key)] = value;
    return with_bom(bom, replace_value(p.body, *outer, layout, wrapped));
  }
  // A name that stands twice: cut the later ones so that exactly the member written remains.
  std::string body_text;  // set once a repeated member has been cut
  std::string_view current = p.body;
  std::string storage;
  std::string_view blanked = p.blanked;
  for (;;) {
    auto inner = json_read_object(blanked, outer->value_start);
    if (!inner) return std::unexpected(JsonFailure::because(inner.error()));
    std::vector<size_t> same;
    for (size_t i = 0; i < inner->members.size(); ++i)
      if (inner->members[i].key == second_key) same.push_back(i);
    if (same.size() > 1) {
      body_text = cut_member(current, blanked, *inner, same.back());
      current = body_text;
      blanked = blank_json_comments_if_any(current, storage);
      continue;
    }
    if (same.empty()) {
      return with_bom(bom, insert_member(current, *inner, layout, second_key, value));
    }
    return with_bom(bom, replace_value(current, inner->members[same.front()], layout, value));
  }
}

JsonResult<std::string> remove_json_member(std::string_view text, std::string_view name) {
  const std::string_view body = strip_bom(text);
  if (is_blank_text(body)) return std::string(text);
  Prepared p;
  if (auto failure = prepare(text, p)) return std::unexpected(*failure);
  if (auto refusal = refuse_repeated(p.view.top, "mcpServers")) {
    // Refuse only when there is something to take out: a name in none of the maps is no change.
    for (const JsonMember& m : p.view.top.members) {
      if (m.key != "mcpServers" || p.blanked[m.value_start] != '{') continue;
      auto map = json_read_object(p.blanked, m.value_start);
      if (!map) return std::unexpected(JsonFailure::because(map.error()));
      if (first_member(*map, name) != nullptr) return std::unexpected(*refusal);
    }
    return std::string(text);
  }
  if (!p.view.servers) return std::string(text);
  const auto& ms = p.view.servers->members;
  for (size_t i = 0; i < ms.size(); ++i) {
    if (ms[i].key == name) {
      return with_bom(p.bom, cut_member(p.body, p.blanked, *p.view.servers, i));
    }
  }
  return std::string(text);
}

}  // namespace vellumar::registry

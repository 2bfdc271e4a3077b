#include "core/registry/json_edit.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/registry/json_scan.h"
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

TextEdit one_piece(size_t from, size_t to, std::string with) {
  TextEdit edit;
  edit.replace(from, to, std::move(with));
  return edit;
}

// Member `key` = `value` added to `object` after its last member.
TextEdit insert_member(std::string_view text, const JsonSpanObject& object,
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
    return one_piece(object.open, object.end, std::move(fresh));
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
  return one_piece(last.value_end, last.value_end, std::move(add));
}

TextEdit replace_value(std::string_view text, const JsonMember& m, const JsonLayout& layout,
                       const Json& value) {
  return one_piece(m.value_start, m.value_end,
                   write_json_value(value, json_member_indent(text, m), layout));
}

// The comments of an object's text, found with strings stepped over: cut ends are kept out of
// them, since a comment cut in two would swallow, or spill, what follows it.
class Comments {
 public:
  Comments(std::string_view text, size_t from, size_t to) {
    size_t p = from;
    while (p < to) {
      const char c = text[p];
      if (c == '"') {
        p = std::min(json_string_end(text, p + 1), text.size());
      } else if (c == '/' && p + 1 < text.size() && text[p + 1] == '*') {
        const size_t close = text.find("*/", p + 2);
        const size_t stop = close == std::string_view::npos ? text.size() : close + 2;
        spans_.push_back({p, stop, false});
        p = stop;
      } else if (c == '/' && p + 1 < text.size() && text[p + 1] == '/') {
        const size_t stop = std::min(text.find('\n', p), text.size());
        spans_.push_back({p, stop, true});
        p = stop;
      } else {
        ++p;
      }
    }
  }

  // A line comment starts in [from, to).
  bool line_comment_in(size_t from, size_t to) const {
    for (auto it = first_from(from); it != spans_.end() && it->start < to; ++it)
      if (it->line) return true;
    return false;
  }

  // The first comment that starts in [from, to), if any.
  std::optional<size_t> start_in(size_t from, size_t to) const {
    auto it = first_from(from);
    if (it != spans_.end() && it->start < to) return it->start;
    return std::nullopt;
  }

  // A position that is not strictly inside a comment: the start of the comment holding `pos`.
  size_t outside(size_t pos) const {
    auto it = std::upper_bound(spans_.begin(), spans_.end(), pos,
                               [](size_t p, const Span& s) { return p < s.start; });
    if (it == spans_.begin()) return pos;
    --it;
    return pos > it->start && pos < it->stop ? it->start : pos;
  }

 private:
  struct Span {
    size_t start, stop;
    bool line;
  };
  std::vector<Span>::const_iterator first_from(size_t from) const {
    return std::lower_bound(spans_.begin(), spans_.end(), from,
                            [](const Span& s, size_t p) { return s.start < p; });
  }
  std::vector<Span> spans_;
};

// After `from`, only spaces, tabs and at most one carriage return before a line feed that ends
// the line (not one inside a block comment): the position after that line feed; otherwise
// `otherwise`.
size_t through_line_feed(std::string_view blanked, const Comments& comments, size_t from,
                         size_t otherwise) {
  size_t q = from;
  int returns = 0;
  while (q < blanked.size() &&
         (is_indent_char(blanked[q]) || (blanked[q] == '\r' && returns++ == 0)))
    ++q;
  // A line feed inside a block comment is no end of the member's line.
  if (q >= blanked.size() || blanked[q] != '\n' || comments.outside(q) != q) return otherwise;
  return q + 1;
}

// Between `from` (outside any string or comment) and `end` only white space, commas and
// comments stand. The start of a comment that `end` would cut in two, if there is one.
std::optional<size_t> comment_cut_at(const Comments& comments, size_t end) {
  const size_t at = comments.outside(end);
  if (at != end) return at;
  return std::nullopt;
}

// Cuts member `index` out of `object`. `text` and `blanked` have the same length.
TextEdit cut_member(std::string_view text, std::string_view blanked, const JsonSpanObject& object,
                    size_t index) {
  const auto& ms = object.members;
  const JsonMember& m = ms[index];
  if (ms.size() == 1) return one_piece(object.open, object.end, "{}");
  const size_t n = blanked.size();
  size_t after = m.value_end;
  {
    size_t q = after;
    while (q < n && is_indent_char(blanked[q])) ++q;
    if (q < n && blanked[q] == ',') after = q + 1;
  }
  const bool comma_followed = after != m.value_end;
  const bool own_line = json_member_indent(text, m).has_value();
  const Comments comments(text, object.open, object.end);
  TextEdit edit;
  if (index + 1 < ms.size()) {
    const size_t limit = ms[index + 1].key_start;
    size_t start = m.key_start;
    size_t end = after;
    while (end < n && is_indent_char(blanked[end])) ++end;
    if (own_line) {
      start = line_start(text, m.key_start);
      end = through_line_feed(blanked, comments, after, end);
    }
    end = std::min(end, limit);
    if (const auto comment = comment_cut_at(comments, end)) {
      // A comment that runs on past the cut (a block over several lines) stays whole, at the
      // member's place.
      start = m.key_start;
      end = *comment;
    }
    edit.replace(start, end, "");
    if (!comma_followed) {
      // The separating comma stands further on (after a line break or a comment): it must go
      // too, or the next member would follow a stray comma.
      const size_t comma = blanked.find(',', m.value_end);
      if (comma != std::string_view::npos && comma >= end && comma < limit) {
        edit.replace(comma, comma + 1, "");
      }
    }
    return edit;
  }
  // The last of several members.
  const JsonMember& prev = ms[index - 1];
  size_t start = m.key_start;
  size_t end = after;
  if (own_line) {
    const size_t ls = line_start(text, m.key_start);
    if (comments.line_comment_in(prev.value_end, ls)) {
      // Joining this line onto the previous one would put what follows into its line comment:
      // keep the line break and cut only this line's own text.
      start = ls;
      end = through_line_feed(blanked, comments, after, end);
    } else {
      start = ls > 0 ? ls - 1 : 0;
      if (start > 0 && text[start - 1] == '\r') --start;
    }
  }
  if (comma_followed) return one_piece(start, end, "");
  const size_t comma = blanked.find(',', prev.value_end);
  if (comma == std::string_view::npos || comma >= start) return one_piece(start, end, "");
  bool only_space = true;
  for (size_t k = comma + 1; k < start; ++k) only_space = only_space && is_indent_char(blanked[k]);
  if (!own_line && only_space) {
    // ", " then the member: take the separator with it, so that an inserted member comes out
    // again without a trace.
    return one_piece(comma, end, "");
  }
  edit.replace(comma, comma + 1, "");
  edit.replace(start, end, "");
  return edit;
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

// The same from a reading of the body by the one-pass reader when there is one: the text is
// then blanked only when it holds something to blank.
std::optional<JsonFailure> prepare(std::string_view text, const JsonScan* read, Prepared& p) {
  if (read == nullptr) return prepare(text, p);
  p.body = strip_bom(text);
  p.bom = text.substr(0, text.size() - p.body.size());
  p.blanked = read->blanks ? blank_json_comments_if_any(p.body, p.storage) : p.body;
  p.view = read->view;
  return std::nullopt;
}

std::string with_bom(std::string_view bom, std::string body) {
  if (bom.empty()) return body;
  return std::string(bom) + body;
}

// The fresh text of a blank file: the object {first: {second: value}}.
std::string fresh_text(std::string_view first_key, std::string_view second_key,
                       const Json& value) {
  Json fresh = Json::object();
  fresh[std::string(first_key)][std::string(second_key)] = value;
  return write_json_value(fresh, "", JsonLayout{}) + "\n";
}

// Sets member `second_key` of the object under `first_key`, as replacements of the body.
JsonResult<TextEdit> set_in(const Prepared& p, std::string_view first_key,
                            std::string_view second_key, const Json& value) {
  if (auto refusal = refuse_repeated(p.view.top, first_key)) return std::unexpected(*refusal);
  const JsonLayout layout = json_layout(p.body, p.view.top);
  const JsonMember* outer = first_member(p.view.top, first_key);
  if (outer == nullptr) {
    Json wrapped = Json::object();
    wrapped[std::string(second_key)] = value;
    return insert_member(p.body, p.view.top, layout, first_key, wrapped);
  }
  if (p.blanked[outer->value_start] != '{') {
    Json wrapped = Json::object();
    wrapped[std::string(second_key)] = value;
    return replace_value(p.body, *outer, layout, wrapped);
  }
  std::optional<JsonSpanObject> inner;
  if (first_key == "mcpServers" && p.view.servers) {
    inner = *p.view.servers;
  } else {
    auto read = json_read_object(p.blanked, outer->value_start);
    if (!read) return std::unexpected(JsonFailure::because(read.error()));
    inner = std::move(*read);
  }
  std::vector<size_t> same;
  for (size_t i = 0; i < inner->members.size(); ++i)
    if (inner->members[i].key == second_key) same.push_back(i);
  if (same.empty()) return insert_member(p.body, *inner, layout, second_key, value);
  if (same.size() == 1) return replace_value(p.body, inner->members[same.front()], layout, value);
  // A name that stands twice: cut the later ones so that exactly the member written remains.
  // Rare enough to be done on whole texts.
  std::string current(p.body);
  std::string storage;
  for (;;) {
    const std::string_view blanked = blank_json_comments_if_any(current, storage);
    auto object = json_read_object(blanked, outer->value_start);
    if (!object) return std::unexpected(JsonFailure::because(object.error()));
    same.clear();
    for (size_t i = 0; i < object->members.size(); ++i)
      if (object->members[i].key == second_key) same.push_back(i);
    if (same.size() > 1) {
      current = cut_member(current, blanked, *object, same.back()).apply(current);
      continue;
    }
    const TextEdit last = replace_value(current, object->members[same.front()], layout, value);
    return TextEdit::whole(p.body, last.apply(current));
  }
}

// With repeated server maps the agents read the last while the editors would change the first:
// refused when the name stands in one of them, else nothing to change.
std::optional<JsonFailure> refuse_remove_repeated(const Prepared& p, std::string_view name,
                                                  bool& nothing) {
  nothing = false;
  auto refusal = refuse_repeated(p.view.top, "mcpServers");
  if (!refusal) return std::nullopt;
  for (const JsonMember& m : p.view.top.members) {
    if (m.key != "mcpServers" || p.blanked[m.value_start] != '{') continue;
    auto map = json_read_object(p.blanked, m.value_start);
    if (!map) return JsonFailure::because(map.error());
    if (first_member(*map, name) != nullptr) return refusal;
  }
  nothing = true;
  return std::nullopt;
}

// Cuts the first server of the name; none when there is no such server.
JsonResult<std::optional<TextEdit>> remove_first_in(const Prepared& p, std::string_view name) {
  bool nothing = false;
  if (auto refusal = refuse_remove_repeated(p, name, nothing)) return std::unexpected(*refusal);
  if (nothing || !p.view.servers) return std::optional<TextEdit>();
  const auto& ms = p.view.servers->members;
  for (size_t i = 0; i < ms.size(); ++i)
    if (ms[i].key == name) return cut_member(p.body, p.blanked, *p.view.servers, i);
  return std::optional<TextEdit>();
}

// Every member of the removal's name cut out of `map`, the text of one object.
void cut_every(std::string& map, JsonRemoval& removal) {
  // Each pass takes one copy of the name and shortens the text, so the loop ends.
  std::string storage;
  for (;;) {
    const std::string_view blanked = blank_json_comments_if_any(map, storage);
    auto object = json_read_object(blanked, 0);
    if (!object) {
      removal.failure = JsonFailure::because(object.error());
      return;
    }
    const JsonMember* found = first_member(*object, removal.name);
    if (found == nullptr) return;
    const size_t index = static_cast<size_t>(found - object->members.data());
    map = cut_member(map, blanked, *object, index).apply(map);
    removal.changed = true;
  }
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
  if (is_blank_text(body)) return with_bom(bom, fresh_text(first_key, second_key, value));
  Prepared p;
  if (auto failure = prepare(text, p)) return std::unexpected(*failure);
  auto edit = set_in(p, first_key, second_key, value);
  if (!edit) return std::unexpected(edit.error());
  return with_bom(bom, edit->apply(body));
}

JsonResult<std::string> remove_json_member(std::string_view text, std::string_view name) {
  const std::string_view body = strip_bom(text);
  if (is_blank_text(body)) return std::string(text);
  Prepared p;
  if (auto failure = prepare(text, p)) return std::unexpected(*failure);
  auto edit = remove_first_in(p, name);
  if (!edit) return std::unexpected(edit.error());
  if (!*edit) return std::string(text);
  return with_bom(p.bom, (*edit)->apply(body));
}

JsonResult<TextEdit> json_set_edit(std::string_view text, const JsonScan* read,
                                   std::string_view first_key, std::string_view second_key,
                                   const Json& value) {
  const std::string_view body = strip_bom(text);
  const size_t bom = text.size() - body.size();
  if (is_blank_text(body))
    return TextEdit::whole(body, fresh_text(first_key, second_key, value)).shifted(bom);
  Prepared p;
  if (auto failure = prepare(text, read, p)) return std::unexpected(*failure);
  auto edit = set_in(p, first_key, second_key, value);
  if (!edit) return std::unexpected(edit.error());
  return std::move(*edit).shifted(bom);
}

JsonResult<TextEdit> json_remove_each_edit(std::string_view text, const JsonScan* read,
                                           std::span<JsonRemoval> names) {
  const std::string_view body = strip_bom(text);
  const size_t bom = text.size() - body.size();
  if (is_blank_text(body)) return TextEdit();
  Prepared p;
  if (auto failure = prepare(text, read, p)) return std::unexpected(*failure);
  // Every cut falls inside the server map, and the map's text starts and ends outside any
  // string or comment: the cuts are made on that text alone, never on a copy of the whole file.
  std::optional<std::string> map;
  for (JsonRemoval& removal : names) {
    bool nothing = false;
    removal.failure = refuse_remove_repeated(p, removal.name, nothing);
    removal.changed = false;
    if (removal.failure || nothing || !p.view.servers) continue;
    if (!map) map = std::string(p.body.substr(p.view.servers->open,
                                              p.view.servers->end - p.view.servers->open));
    cut_every(*map, removal);
  }
  if (!map) return TextEdit();
  TextEdit edit;
  edit.replace(p.view.servers->open, p.view.servers->end, std::move(*map));
  return std::move(edit).shifted(bom);
}

JsonResult<std::vector<JsonProjectServers>> json_project_servers(std::string_view blanked,
                                                                  const JsonScan& read) {
  std::vector<JsonProjectServers> out;
  for (const JsonMember& top : read.view.top.members) {
    if (top.key != "projects" || blanked[top.value_start] != '{') continue;
    auto projects = json_read_object(blanked, top.value_start);
    if (!projects) return std::unexpected(JsonFailure::because(projects.error()));
    for (const JsonMember& project : projects->members) {
      if (blanked[project.value_start] != '{') continue;
      auto settings = json_read_object(blanked, project.value_start);
      if (!settings) return std::unexpected(JsonFailure::because(settings.error()));
      for (const JsonMember& m : settings->members) {
        if (m.key != "mcpServers" || blanked[m.value_start] != '{') continue;
        auto servers = json_read_object(blanked, m.value_start);
        if (!servers) return std::unexpected(JsonFailure::because(servers.error()));
        out.push_back({project.key, std::move(*servers)});
      }
    }
  }
  return out;
}

JsonResult<TextEdit> json_remove_project_edit(
    std::string_view text, const JsonScan& read,
    std::span<const std::pair<std::string, std::string>> which) {
  const std::string_view body = strip_bom(text);
  const size_t bom = text.size() - body.size();
  std::string storage;
  const std::string_view blanked = read.blanks ? blank_json_comments_if_any(body, storage) : body;
  auto projects = json_project_servers(blanked, read);
  if (!projects) return std::unexpected(projects.error());
  TextEdit edit;  // the maps come in text order, none inside another
  for (const JsonProjectServers& project : *projects) {
    std::optional<std::string> map;
    for (const auto& [folder, name] : which) {
      if (folder != project.project || first_member(project.servers, name) == nullptr) continue;
      if (!map) map = std::string(body.substr(project.servers.open,
                                              project.servers.end - project.servers.open));
      JsonRemoval removal{name};
      cut_every(*map, removal);
      if (removal.failure) return std::unexpected(*removal.failure);
    }
    if (map) edit.replace(project.servers.open, project.servers.end, std::move(*map));
  }
  return std::move(edit).shifted(bom);
}

JsonResult<TextEdit> json_remove_all_edit(std::string_view text, const JsonScan* read,
                                          std::string_view name) {
  JsonRemoval removal{name};
  auto edit = json_remove_each_edit(text, read, std::span(&removal, 1));
  if (!edit) return edit;
  if (removal.failure) return std::unexpected(*removal.failure);
  return edit;
}

}  // namespace vellumar::registry

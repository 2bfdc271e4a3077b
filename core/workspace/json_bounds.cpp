#include "core/workspace/json_bounds.h"

#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/workspace/ascii_text.h"
#include "core/workspace/json_sax_accept.h"

namespace vellumar::workspace {

std::optional<JsonBoundsBreach> json_bounds_breach(std::string_view text) {
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    return JsonBoundsBreach{static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()),
                            false};
  }
  const char* const b = text.data();
  const std::size_t n = text.size();
  std::size_t depth = 0;
  for (std::size_t i = 0; i < n; ++i) {
    switch (b[i]) {
      case '"':
        // Skip the string: a quotation mark after an odd run of reverse solidi is escaped.
        for (++i; i < n; ++i) {
          if (b[i] == '\\') ++i;
          else if (b[i] == '"') break;
        }
        break;
      case '[':
      case '{':
        if (++depth > kJsonDepthLimit) return JsonBoundsBreach{i, true};
        break;
      case ']':
      case '}':
        // Unbalanced closers are the reader's to refuse.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

nlohmann::json parse_json_bounded(std::string_view text) {
  if (!json_within_bounds(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text, nullptr, false);
}

namespace {

// Builds an ordered value in one pass. The library's own reader looks every new member up in
// the members before it (its ordered objects are plain lists), which makes an object of n
// members cost n² comparisons: here an object past a few members keeps an index of its keys.
// A member named twice keeps its first place and its last value, as the library's reader does.
class OrderedBuilder : public nlohmann::json_sax<nlohmann::ordered_json> {
 public:
  using J = nlohmann::ordered_json;
  explicit OrderedBuilder(std::set<std::string>* repeated) : repeated_(repeated) {}

  J take() { return failed_ ? J(J::value_t::discarded) : std::move(root_); }

  bool null() override { return place(J(nullptr)); }
  bool boolean(bool v) override { return place(J(v)); }
  bool number_integer(number_integer_t v) override { return place(J(v)); }
  bool number_unsigned(number_unsigned_t v) override { return place(J(v)); }
  bool number_float(number_float_t v, const string_t&) override { return place(J(v)); }
  bool string(string_t& v) override { return place(J(std::move(v))); }
  bool binary(binary_t& v) override { return place(J::binary(std::move(v))); }
  bool start_object(std::size_t) override { return open(J::object()); }
  bool start_array(std::size_t) override { return open(J::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    failed_ = true;
    return false;
  }

  bool key(string_t& k) override {
    Open& o = open_.back();
    auto& members = static_cast<J::object_t::Container&>(o.value->get_ref<J::object_t&>());
    if (open_.size() == 1) top_key_ = k;
    std::optional<std::size_t> at;
    if (o.index.empty() && members.size() < kIndexFrom) {
      for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].first == k) at = i;
    } else {
      if (o.index.empty())
        for (std::size_t i = 0; i < members.size(); ++i) o.index.emplace(members[i].first, i);
      if (auto it = o.index.find(k); it != o.index.end()) at = it->second;
    }
    if (at) {
      if (repeated_ && open_.size() <= 2) repeated_->insert(top_key_);
      slot_ = &members[*at].second;
      return true;
    }
    if (!o.index.empty()) o.index.emplace(k, members.size());
    members.emplace_back(std::move(k), nullptr);
    slot_ = &members.back().second;
    return true;
  }

 private:
  static constexpr std::size_t kIndexFrom = 8;
  struct Open {
    J* value;
    std::unordered_map<std::string, std::size_t> index;  // filled once the object grows
  };

  // Where a new value goes: the root, the end of the open array, or the member just named.
  J* put(J&& v) {
    if (open_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    J& container = *open_.back().value;
    if (container.is_array()) {
      auto& items = container.get_ref<J::array_t&>();
      items.push_back(std::move(v));
      return &items.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }
  bool place(J&& v) {
    put(std::move(v));
    return true;
  }
  bool open(J&& v) {
    open_.push_back({put(std::move(v)), {}});
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  std::set<std::string>* repeated_;
  J root_;
  std::vector<Open> open_;
  J* slot_ = nullptr;
  std::string top_key_;
  bool failed_ = false;
};

}  // namespace

namespace {

nlohmann::ordered_json build_ordered(std::string_view text, std::set<std::string>* repeated) {
  OrderedBuilder builder(repeated);
  if (!nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &builder,
                                         nlohmann::detail::input_format_t::json, true, false))
    return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
  return builder.take();
}

}  // namespace

nlohmann::ordered_json parse_ordered_json_bounded(std::string_view text) {
  return parse_ordered_json_noting_repeats(text, nullptr);
}

nlohmann::ordered_json parse_ordered_json_noting_repeats(std::string_view text,
                                                         std::set<std::string>* repeated) {
  if (!json_within_bounds(text)) {
    return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
  }
  return build_ordered(text, repeated);
}

nlohmann::ordered_json parse_ordered_json_within_bounds(std::string_view text) {
  return build_ordered(text, nullptr);
}

namespace {

// Reads the text once more, without building a value, for the JSON reader's description.
struct FaultReader : JsonSaxAccept<nlohmann::json> {
  std::optional<JsonReaderFault> fault;
  bool parse_error(std::size_t byte, const std::string&,
                   const nlohmann::detail::exception& e) override {
    fault = JsonReaderFault{e.what(), byte};
    return false;
  }
};

}  // namespace

std::string json_fault(std::string_view text) {
  if (auto breach = json_bounds_breach(text)) {
    const TextPlace at = text_place(text, breach->at);
    if (breach->too_deep)
      return fmt::format("{} 째 줄 {} 째 칸: {} 겹보다 깊이 겹쳐 있음", at.line, at.column,
                         kJsonDepthLimit);
    return fmt::format("{} 째 줄 {} 째 칸: NUL 바이트", at.line, at.column);
  }
  if (auto fault = json_reader_fault(text)) return std::move(fault->what);
  return "syntax error";
}

std::string json_fault_korean(std::string_view text) {
  if (json_bounds_breach(text)) return json_fault(text);
  auto fault = json_reader_fault(text);
  if (!fault) return "JSON 으로 읽을 수 없습니다";
  // The reader counts the bytes it took, the one it stopped at included.
  const std::size_t at = fault->byte > 0 ? fault->byte - 1 : 0;
  if (at >= text.size() || text.find_first_not_of(" \t\r\n", at) == std::string_view::npos)
    return "JSON 이 끝나기 전에 글이 끝났습니다";
  const TextPlace place = text_place(text, at);
  return fmt::format("{} 째 줄 {} 째 칸: JSON 으로 읽을 수 없습니다", place.line, place.column);
}

std::optional<JsonReaderFault> json_reader_fault(std::string_view text) {
  FaultReader reader;
  (void)nlohmann::json::sax_parse(text.begin(), text.end(), &reader,
                                  nlohmann::detail::input_format_t::json, true, false);
  return std::move(reader.fault);
}

TextPlace text_place(std::string_view text, std::size_t at) {
  TextPlace place;
  const std::size_t end = at < text.size() ? at : text.size();
  for (std::size_t k = 0; k < end; ++k) {
    if (text[k] == '\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
  }
  return place;
}

namespace {

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
long escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long v = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    int d = hex_digit_value(text[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

std::string mend_lone_surrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      in_string = c == '"';
      out += c;
      continue;
    }
    if (c == '"') {
      in_string = false;
      out += c;
      continue;
    }
    if (c != '\\' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    const long unit = escaped_unit(text, i);
    if (unit < 0xD800 || unit > 0xDFFF) {  // not a surrogate (or not \u at all): copy the escape
      out += c;
      out += text[++i];
      continue;
    }
    const long next = escaped_unit(text, i + 6);
    if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      out.append(text.substr(i, 12));
      i += 11;
    } else {
      out += "\\ufffd";
      i += 5;
    }
  }
  return out;
}

}  // namespace vellumar::workspace

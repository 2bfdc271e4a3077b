#include "core/registry/toml_body.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

namespace vellumar::registry {

namespace {

// Nesting deeper than this is no configuration anyone writes; stop instead of recursing on.
constexpr int kMaxDepth = 64;

bool is_bare_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// Wider than TOML's bare keys, as the table finder always read them: a header that TOML would
// refuse must still end the table above it.
bool is_path_bare_char(char c) {
  return std::string_view(".\"'[]=\n").find(c) == std::string_view::npos;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

class Reader {
 public:
  explicit Reader(std::string_view t) : t_(t) {}

  size_t pos() const { return p_; }

  void skip_space_and_comments() {
    while (p_ < t_.size()) {
      const char c = t_[p_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        ++p_;
      } else if (c == '#') {
        while (p_ < t_.size() && t_[p_] != '\n') ++p_;
      } else {
        break;
      }
    }
  }

  bool at_end() const { return p_ >= t_.size(); }

  void skip_blanks() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t')) ++p_;
  }

  std::optional<std::vector<std::string>> key_path() {
    std::vector<std::string> parts;
    for (;;) {
      skip_blanks();
      const std::string_view rest = t_.substr(p_);
      // Multi-line strings are values only, never keys.
      if (rest.starts_with("\"\"\"") || rest.starts_with("'''")) return std::nullopt;
      if (rest.starts_with("\"") || rest.starts_with("'")) {
        auto v = rest[0] == '"' ? basic_string("\"") : literal_string("'");
        if (!v) return std::nullopt;
        parts.push_back(v->get<std::string>());
      } else {
        const size_t from = p_;
        while (p_ < t_.size() && is_path_bare_char(t_[p_])) ++p_;
        std::string_view bare = t_.substr(from, p_ - from);
        while (!bare.empty() && (bare.back() == ' ' || bare.back() == '\t')) bare.remove_suffix(1);
        if (bare.empty()) return std::nullopt;
        parts.emplace_back(bare);
      }
      skip_blanks();
      if (p_ >= t_.size() || t_[p_] != '.') return parts;
      ++p_;
    }
  }

  // A key as TOML reads it: bare parts (letters, digits, "-", "_") and quoted ones (escapes
  // decoded) joined by dots, blanks allowed around them. The header reader decodes the same way,
  // so a server named in a body is the server its table would name.
  std::optional<std::vector<std::string>> key() {
    std::vector<std::string> parts;
    for (;;) {
      skip_blanks();
      if (p_ < t_.size() && (t_[p_] == '"' || t_[p_] == '\'')) {
        const std::string_view rest = t_.substr(p_);
        if (rest.starts_with("\"\"\"") || rest.starts_with("'''")) return std::nullopt;
        auto v = t_[p_] == '"' ? basic_string("\"") : literal_string("'");
        if (!v) return std::nullopt;
        parts.push_back(v->get<std::string>());
      } else {
        const size_t from = p_;
        while (p_ < t_.size() && is_bare_key_char(t_[p_])) ++p_;
        if (p_ == from) return std::nullopt;
        parts.emplace_back(t_.substr(from, p_ - from));
      }
      skip_blanks();
      if (p_ >= t_.size() || t_[p_] != '.') return parts;
      ++p_;
    }
  }

  // key = value, the value set at the key's path (a dotted key makes the tables on its way);
  // false when it cannot be read. `path` and `value_at` tell what was read and where its value
  // stands.
  bool pair(Json& into, int depth, std::vector<std::string>* path = nullptr,
            size_t* value_at = nullptr) {
    auto k = key();
    if (!k) return false;
    skip_space_and_comments();
    if (p_ >= t_.size() || t_[p_] != '=') return false;
    ++p_;
    skip_space_and_comments();
    if (value_at) *value_at = p_;
    auto v = value(depth);
    if (!v) return false;
    Json* at = &into;
    for (size_t i = 0; i + 1 < k->size(); ++i) {
      Json& next = (*at)[(*k)[i]];
      if (!next.is_object()) next = Json::object();
      at = &next;
    }
    (*at)[k->back()] = std::move(*v);
    if (path) *path = std::move(*k);
    return true;
  }

  std::optional<Json> value(int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    skip_space_and_comments();
    if (p_ >= t_.size()) return std::nullopt;
    const std::string_view rest = t_.substr(p_);
    if (rest.starts_with("\"\"\"")) return basic_string("\"\"\"");
    if (rest.starts_with("\"")) return basic_string("\"");
    if (rest.starts_with("'''")) return literal_string("'''");
    if (rest.starts_with("'")) return literal_string("'");
    if (rest.starts_with("[")) return array(depth);
    if (rest.starts_with("{")) return inline_table(depth);
    return bare_word();
  }

 private:
  std::optional<Json> basic_string(std::string_view delim) {
    p_ += delim.size();
    std::string out;
    while (p_ < t_.size()) {
      if (t_.substr(p_).starts_with(delim)) {
        p_ += delim.size();
        return Json(std::move(out));
      }
      const char c = t_[p_];
      // A one-line string ends with its line, as the table finder reads it.
      if (c == '\n' && delim.size() == 1) return std::nullopt;
      if (c != '\\') {
        out += c;
        ++p_;
        continue;
      }
      if (p_ + 1 >= t_.size()) return std::nullopt;
      const char e = t_[p_ + 1];
      if (e == '\n' && delim.size() == 1) return std::nullopt;
      p_ += 2;
      switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
        case 'U': {
          const size_t digits = e == 'u' ? 4 : 8;
          if (p_ + digits > t_.size()) return std::nullopt;
          uint32_t cp = 0;
          const char* first = t_.data() + p_;
          auto [ptr, ec] = std::from_chars(first, first + digits, cp, 16);
          if (ec != std::errc() || ptr != first + digits) return std::nullopt;
          if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
          append_utf8(out, cp);
          p_ += digits;
          break;
        }
        default: out += e;
      }
    }
    return std::nullopt;
  }

  std::optional<Json> literal_string(std::string_view delim) {
    p_ += delim.size();
    const size_t close = t_.find(delim, p_);
    if (close == std::string_view::npos) return std::nullopt;
    if (delim.size() == 1 && t_.substr(p_, close - p_).find('\n') != std::string_view::npos)
      return std::nullopt;
    Json out = std::string(t_.substr(p_, close - p_));
    p_ = close + delim.size();
    return out;
  }

  std::optional<Json> array(int depth) {
    ++p_;
    Json out = Json::array();
    for (;;) {
      skip_space_and_comments();
      if (p_ >= t_.size()) return std::nullopt;
      if (t_[p_] == ']') {
        ++p_;
        return out;
      }
      auto v = value(depth + 1);
      if (!v) return std::nullopt;
      out.push_back(std::move(*v));
      skip_space_and_comments();
      if (p_ < t_.size() && t_[p_] == ',') {
        ++p_;
      } else if (p_ >= t_.size() || t_[p_] != ']') {
        return std::nullopt;
      }
    }
  }

  std::optional<Json> inline_table(int depth) {
    ++p_;
    Json out = Json::object();
    for (;;) {
      skip_space_and_comments();
      if (p_ >= t_.size()) return std::nullopt;
      if (t_[p_] == '}') {
        ++p_;
        return out;
      }
      if (!pair(out, depth + 1)) return std::nullopt;
      skip_space_and_comments();
      if (p_ < t_.size() && t_[p_] == ',') {
        ++p_;
      } else if (p_ >= t_.size() || t_[p_] != '}') {
        return std::nullopt;
      }
    }
  }

  // A quotation mark never belongs to a bare word: where one stands, the table finder sees a
  // string begin, and the two readers must agree on where strings are.
  static bool ends_word(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '#' || c == ',' ||
           c == ']' || c == '}' || c == '"' || c == '\'';
  }

  std::optional<Json> bare_word() {
    const size_t from = p_;
    while (p_ < t_.size() && !ends_word(t_[p_])) ++p_;
    if (p_ == from) return std::nullopt;
    // A date and a time may stand apart, a space between them ("1979-05-27 07:32:00").
    const std::string_view date = t_.substr(from, p_ - from);
    if (date.size() == 10 && date[4] == '-' && date[7] == '-' && p_ + 3 < t_.size() &&
        t_[p_] == ' ' && std::isdigit(static_cast<unsigned char>(t_[p_ + 1])) &&
        std::isdigit(static_cast<unsigned char>(t_[p_ + 2])) && t_[p_ + 3] == ':') {
      ++p_;
      while (p_ < t_.size() && !ends_word(t_[p_])) ++p_;
    }
    const std::string word(t_.substr(from, p_ - from));
    if (word == "true") return Json(true);
    if (word == "false") return Json(false);
    std::string digits;
    for (char c : word)
      if (c != '_') digits += c;
    std::string_view d = digits;
    const bool negative = d.starts_with("-");
    if (d.starts_with("+") || negative) d.remove_prefix(1);
    const std::string_view unsigned_part = d;
    if (!d.empty() && d.find_first_not_of("0123456789") == std::string_view::npos) {
      int64_t v = 0;
      const std::string signed_text = (negative ? "-" : "") + std::string(unsigned_part);
      auto [ptr, ec] =
          std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), v);
      if (ec == std::errc() && ptr == signed_text.data() + signed_text.size()) return Json(v);
    }
    if (unsigned_part == "inf" || unsigned_part == "nan") return Json(nullptr);
    if (!d.empty() && d.find_first_not_of("0123456789.eE+-") == std::string_view::npos) {
      double v = 0;
      auto [ptr, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
      if (ec == std::errc() && ptr == d.data() + d.size() && std::isfinite(v))
        return Json(negative ? -v : v);
    }
    return Json(word);
  }

  std::string_view t_;
  size_t p_ = 0;
};

}  // namespace

TomlPairs toml_read_pairs(std::string_view body) {
  TomlPairs out;
  Reader r(body);
  for (;;) {
    r.skip_space_and_comments();
    out.stop = r.pos();
    if (r.at_end()) {
      out.complete = true;
      return out;
    }
    TomlPair pair;
    pair.start = r.pos();
    Json one = Json::object();
    if (!r.pair(one, 0, &pair.path, &pair.value_start)) return out;
    pair.end = r.pos();
    pair.key = pair.path.front();
    out.pairs.push_back(std::move(pair));
  }
}

std::optional<std::vector<std::string>> toml_read_key_path(std::string_view text, size_t& pos) {
  Reader r(text.substr(pos));
  auto parts = r.key_path();
  if (parts) pos += r.pos();
  return parts;
}

Json toml_read_body(std::string_view body) {
  Json out = Json::object();
  Reader r(body);
  for (;;) {
    r.skip_space_and_comments();
    if (r.at_end() || !r.pair(out, 0)) return out;
  }
}

}  // namespace vellumar::registry

#include "core/registry/json_scan.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/workspace/json_bounds.h"
#include "core/workspace/utf8.h"

namespace vellumar::registry {

namespace {

// A failed step ends the scan with its fault (a statement expression, as TRY).
#define TRY_AT(expr)                                        \
  ({                                                        \
    auto _r = (expr);                                       \
    if (!_r) return std::unexpected(std::move(_r).error()); \
    *_r;                                                    \
  })

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// True when none of the eight bytes needs a closer look inside a string: no quotation mark, no
// reverse solidus, no control character, and (unless the text is known to be UTF-8) nothing
// outside ASCII.
bool plain_word(std::uint64_t w, bool utf8_checked) {
  const auto zero_in = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  const std::uint64_t quote = zero_in(w ^ (kOnes * '"'));
  const std::uint64_t solidus = zero_in(w ^ (kOnes * '\\'));
  const std::uint64_t control = (w - kOnes * 0x20) & ~w & kHighs;
  return (quote | solidus | control | (utf8_checked ? 0 : w & kHighs)) == 0;
}

// The bytes skip() may have to look past: white space, comment openers, commas.
constexpr auto kSkipped = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {' ', '\n', '\r', '\t', '/', ','}) table[c] = true;
  return table;
}();

constexpr auto kWhiteSpace = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {' ', '\n', '\r', '\t'}) table[c] = true;
  return table;
}();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Scanner {
 public:
  Scanner(std::string_view text, bool utf8_checked)
      : t_(text), b_(text.data()), n_(text.size()), utf8_checked_(utf8_checked) {}

  std::expected<JsonScan, JsonScanFault> run() {
    JsonScan out;
    // The JSON reader skips one byte-order mark at the very start; so does this pass.
    size_t p = skip(t_.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    if (p >= n_) return fault(p);
    out.top_is_object = b_[p] == '{';
    p = TRY_AT(value(p, out.top_is_object ? &out.view : nullptr));
    p = skip(p);
    // Only white space and comments may follow the value.
    if (p < n_) return fault(p);
    out.blanks = blanks_;
    out.lone_surrogates = lone_;
    for (size_t i = 0; i < out.view.top.members.size(); ++i) {
      const JsonMember& m = out.view.top.members[i];
      if (m.key == "mcpServers" && b_[m.value_start] != '{') {
        out.view.non_object_index = i;
        break;
      }
    }
    return out;
  }

 private:
  std::unexpected<JsonScanFault> fault(size_t at) const {
    return std::unexpected(JsonScanFault{JsonScanFault::Kind::syntax, at});
  }

  static bool is_ws(char c) { return kWhiteSpace[static_cast<unsigned char>(c)]; }

  // After a comment opener at p ("/*" or "//"): the position after the comment, or npos when
  // p opens none.
  size_t comment_end(size_t p) const {
    if (p + 1 >= n_ || b_[p] != '/') return std::string_view::npos;
    if (b_[p + 1] == '*') {
      const size_t close = t_.find("*/", p + 2);
      return close == std::string_view::npos ? n_ : close + 2;
    }
    if (b_[p + 1] == '/') {
      const void* lf = std::memchr(b_ + p, '\n', n_ - p);
      return lf == nullptr ? n_ : static_cast<size_t>(static_cast<const char*>(lf) - b_);
    }
    return std::string_view::npos;
  }

  // Indented files are mostly runs of spaces: eight at a time.
  size_t skip_white(size_t p) const {
    if constexpr (std::endian::native == std::endian::little) {
      while (p + 8 <= n_) {
        std::uint64_t w;
        std::memcpy(&w, b_ + p, sizeof w);
        const std::uint64_t other = w ^ (kOnes * ' ');
        if (other == 0) {
          p += 8;
          continue;
        }
        p += static_cast<size_t>(std::countr_zero(other)) / 8;
        if (!is_ws(b_[p])) return p;
        ++p;
      }
    }
    while (p < n_ && is_ws(b_[p])) ++p;
    return p;
  }

  // What follows a comma: the next byte that is no white space (form feeds included) and no
  // comment. When it closes an array or object, the comma is a trailing one and counts as white
  // space.
  struct AfterComma {
    size_t next = 0;
    bool form_feed = false;
    bool comment = false;
  };
  AfterComma after_comma(size_t p) const {
    AfterComma a{p + 1};
    for (;;) {
      a.next = skip_white(a.next);
      if (a.next < n_ && b_[a.next] == '\f') {
        a.form_feed = true;
        ++a.next;
        continue;
      }
      const size_t end = comment_end(a.next);
      if (end == std::string_view::npos) return a;
      a.comment = true;
      a.next = end;
    }
  }

  static bool closes(char c) { return c == ']' || c == '}'; }

  // Skips white space, comments and trailing commas. A real comma stops it; the white space
  // after that comma has then been looked at already, and `past_comma_` keeps where it ends.
  // Mostly there is nothing or one space to skip: that is settled here, the rest further on.
  size_t skip(size_t p) {
    if (p + 1 < n_ && p != past_comma_from_) {
      if (!kSkipped[static_cast<unsigned char>(b_[p])]) return p;
      if (b_[p] == ' ' && !kSkipped[static_cast<unsigned char>(b_[p + 1])]) return p + 1;
    }
    return skip_more(p);
  }

  [[gnu::noinline]] size_t skip_more(size_t p) {
    if (p == past_comma_from_) {
      past_comma_from_ = std::string_view::npos;
      return past_comma_;
    }
    for (;;) {
      p = skip_white(p);
      if (p >= n_) return p;
      if (b_[p] == '/') {
        const size_t end = comment_end(p);
        if (end == std::string_view::npos) return p;
        blanks_ = true;
        p = end;
        continue;
      }
      if (b_[p] != ',') return p;
      const AfterComma a = after_comma(p);
      if (a.next < n_ && closes(b_[a.next])) {
        blanks_ = true;
        // A form feed is no white space to the reader: go on from the comma to meet it.
        p = a.form_feed ? p + 1 : a.next;
        continue;
      }
      if (!a.form_feed && (a.next >= n_ || b_[a.next] != ',')) {
        blanks_ = blanks_ || a.comment;
        past_comma_from_ = p + 1;
        past_comma_ = a.next;
      }
      return p;
    }
  }

  // p at the opening quotation mark; gives the position after the closing one.
  std::expected<size_t, JsonScanFault> string(size_t p, bool* escaped = nullptr) const {
    ++p;
    const auto* const u = reinterpret_cast<const unsigned char*>(b_);
    for (;;) {
      while (p + 8 <= n_) {
        std::uint64_t w;
        std::memcpy(&w, b_ + p, sizeof w);
        if (!plain_word(w, utf8_checked_)) break;
        p += 8;
      }
      if (p >= n_) return fault(n_);
      const unsigned char c = u[p];
      if (c == '"') return p + 1;
      if (c == '\\') {
        if (escaped) *escaped = true;
        p = TRY_AT(escape(p));
      } else if (c >= 0x80) {
        if (utf8_checked_) {
          ++p;
        } else {
          const size_t length = workspace::utf8_sequence_length(u + p, u + n_);
          if (length == 0) return fault(p);
          p += length;
        }
      } else if (c < 0x20) {
        return fault(p);
      } else {
        ++p;
      }
    }
  }

  // The four hex digits at p, or -1.
  int code_unit(size_t p) const {
    if (p + 4 > n_) return -1;
    int v = 0;
    for (size_t k = p; k < p + 4; ++k) {
      const int h = hex_value(b_[k]);
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    return v;
  }

  // p at a reverse solidus inside a string.
  std::expected<size_t, JsonScanFault> escape(size_t p) const {
    if (p + 1 >= n_) return fault(n_);
    switch (b_[p + 1]) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        return p + 2;
      case 'u': {
        const int first = code_unit(p + 2);
        if (first < 0) return fault(p);
        if (first < 0xD800 || first > 0xDFFF) return p + 6;
        // A surrogate without its partner is read as the agents read it: a string holding it.
        if (first <= 0xDBFF && p + 7 < n_ && b_[p + 6] == '\\' && b_[p + 7] == 'u') {
          const int second = code_unit(p + 8);
          if (second >= 0xDC00 && second <= 0xDFFF) return p + 12;
        }
        lone_ = true;
        return p + 6;
      }
      default:
        return fault(p);
    }
  }

  std::expected<size_t, JsonScanFault> number(size_t p) const {
    size_t q = p;
    if (b_[q] == '-') ++q;
    if (q >= n_ || !is_digit(b_[q])) return fault(q);
    const size_t int_start = q;
    if (b_[q] == '0') {
      ++q;
    } else {
      while (q < n_ && is_digit(b_[q])) ++q;
    }
    const size_t int_end = q;
    size_t frac_start = q, frac_end = q;
    if (q < n_ && b_[q] == '.') {
      ++q;
      if (q >= n_ || !is_digit(b_[q])) return fault(q);
      frac_start = q;
      while (q < n_ && is_digit(b_[q])) ++q;
      frac_end = q;
    }
    std::int64_t exponent = 0;
    if (q < n_ && (b_[q] == 'e' || b_[q] == 'E')) {
      ++q;
      bool negative = false;
      if (q < n_ && (b_[q] == '+' || b_[q] == '-')) negative = b_[q++] == '-';
      if (q >= n_ || !is_digit(b_[q])) return fault(q);
      constexpr std::int64_t kCap = std::int64_t{1} << 50;
      for (; q < n_ && is_digit(b_[q]); ++q)
        if (exponent < kCap) exponent = exponent * 10 + (b_[q] - '0');
      if (negative) exponent = -exponent;
    }
    // The reader refuses a number too large for a double. Only a number of 308 decimal places
    // or more can be one, so the exact conversion runs on those alone.
    const auto int_digits = static_cast<std::int64_t>(int_end - int_start);
    if (int_digits + exponent >= 308) {
      std::int64_t lead;  // the power of ten of the first digit that is not zero
      if (b_[int_start] != '0') {
        lead = int_digits - 1 + exponent;
      } else {
        size_t k = frac_start;
        while (k < frac_end && b_[k] == '0') ++k;
        if (k == frac_end) return q;  // zero
        lead = exponent - static_cast<std::int64_t>(k - frac_start + 1);
      }
      if (lead >= 309) return fault(p);
      if (lead == 308) {
        double v;
        const auto r = std::from_chars(b_ + p, b_ + q, v);
        if (r.ec == std::errc::result_out_of_range) return fault(p);
      }
    }
    return q;
  }

  std::expected<size_t, JsonScanFault> literal(size_t p) const {
    for (std::string_view word : {"true", "false", "null"})
      if (t_.substr(p, word.size()) == word) return p + word.size();
    return fault(p);
  }

  // The key of a top-level member, decoded.
  static std::string key_text(std::string_view quoted, bool escaped) {
    if (!escaped) return std::string(quoted.substr(1, quoted.size() - 2));
    try {
      return nlohmann::json::parse(workspace::mend_lone_surrogates(quoted)).get<std::string>();
    } catch (const nlohmann::json::exception&) {
      return std::string();  // cannot happen: the escapes were checked
    }
  }

  // The objects whose members are noted: the top-level object, and the value of its first
  // member "mcpServers" that is an object.
  struct Noted {
    JsonSpanObject* object = nullptr;
    JsonMember pending;
  };

  // One value at p (no white space before it). Nested values are walked with an explicit stack
  // held to the depth limit.
  std::expected<size_t, JsonScanFault> value(size_t p, ServersView* view) {
    std::vector<char> stack;
    Noted noted[3];  // by depth; [0] unused
    bool servers_seen = false;
    enum class At { value, member, first_member, element, first_element, after } at = At::value;
    for (;;) {
      switch (at) {
        case At::value: {
          if (p >= n_) return fault(p);
          const char c = b_[p];
          if (c == '"') {
            p = TRY_AT(string(p));
            at = At::after;
          } else if (c == '{' || c == '[') {
            if (stack.size() >= workspace::kJsonDepthLimit)
              return std::unexpected(JsonScanFault{JsonScanFault::Kind::too_deep, p});
            if (c == '{' && view) {
              JsonSpanObject* open = nullptr;
              if (stack.empty()) {
                open = &view->top;
              } else if (stack.size() == 1 && !servers_seen &&
                         noted[1].pending.key == "mcpServers") {
                servers_seen = true;
                view->servers_index = view->top.members.size();
                open = &view->servers.emplace();
              }
              if (open) {
                open->open = p;
                noted[stack.size() + 1].object = open;
              }
            }
            stack.push_back(c);
            p = skip(p + 1);
            at = c == '{' ? At::first_member : At::first_element;
          } else if (c == '-' || is_digit(c)) {
            p = TRY_AT(number(p));
            at = At::after;
          } else {
            p = TRY_AT(literal(p));
            at = At::after;
          }
          break;
        }
        case At::first_member:
        case At::member: {
          if (at == At::first_member && p < n_ && b_[p] == '}') {
            p = close(stack, noted, p);
            at = At::after;
            break;
          }
          if (p >= n_ || b_[p] != '"') return fault(p);
          const size_t key_start = p;
          bool escaped = false;
          const size_t key_end = TRY_AT(string(p, &escaped));
          p = skip(key_end);
          if (p >= n_ || b_[p] != ':') return fault(p);
          p = skip(p + 1);
          if (stack.size() <= 2 && noted[stack.size()].object) {
            noted[stack.size()].pending =
                JsonMember{key_text(t_.substr(key_start, key_end - key_start), escaped),
                           key_start, key_end, p, 0};
          }
          at = At::value;
          break;
        }
        case At::first_element:
          if (p < n_ && b_[p] == ']') {
            p = close(stack, noted, p);
            at = At::after;
            break;
          }
          at = At::value;
          break;
        case At::element:
          at = At::value;
          break;
        case At::after: {
          if (stack.empty()) return p;
          const bool in_object = stack.back() == '{';
          if (in_object && stack.size() <= 2 && noted[stack.size()].object) {
            Noted& level = noted[stack.size()];
            level.pending.value_end = p;
            level.object->members.push_back(std::move(level.pending));
            level.pending = {};
          }
          p = skip(p);
          if (p < n_ && b_[p] == ',') {
            p = skip(p + 1);
            at = in_object ? At::member : At::element;
          } else if (p < n_ && b_[p] == (in_object ? '}' : ']')) {
            p = close(stack, noted, p);
          } else {
            return fault(p);
          }
          break;
        }
      }
    }
  }

  // Closes the innermost array or object at p; gives the position after it.
  static size_t close(std::vector<char>& stack, Noted* noted, size_t p) {
    if (stack.size() <= 2 && noted[stack.size()].object) {
      noted[stack.size()].object->end = p + 1;
      noted[stack.size()].object = nullptr;
    }
    stack.pop_back();
    return p + 1;
  }

#undef TRY_AT

  std::string_view t_;
  const char* b_;
  size_t n_;
  bool utf8_checked_;
  bool blanks_ = false;
  mutable bool lone_ = false;
  size_t past_comma_from_ = std::string_view::npos;
  size_t past_comma_ = 0;
};

}  // namespace

std::expected<JsonScan, JsonScanFault> json_scan(std::string_view text, bool utf8_checked) {
  return Scanner(text, utf8_checked).run();
}

namespace {

std::string place_text(std::string_view text, size_t at) {
  const workspace::TextPlace place = workspace::text_place(text, at);
  return fmt::format("{} 째 줄 {} 째 칸", place.line, place.column);
}

}  // namespace

JsonFailure json_scan_failure(std::string_view text, const JsonScanFault& fault) {
  if (fault.kind == JsonScanFault::Kind::syntax) {
    // The reader's own words place the fault as the teacher would count.
    const std::string blanked = workspace::mend_lone_surrogates(blank_json_comments(text));
    if (auto reader = workspace::json_reader_fault(blanked)) {
      size_t line = 0, column = 0;
      const char* at = std::strstr(reader->what.c_str(), " at line ");
      if (at != nullptr && std::sscanf(at, " at line %zu, column %zu", &line, &column) == 2)
        return JsonFailure::because(fmt::format("{} 째 줄 {} 째 칸", line, column));
      return JsonFailure::because(place_text(blanked, reader->byte));
    }
  }
  return JsonFailure::because(place_text(text, fault.at));
}

JsonResult<JsonScan> read_json_config(std::string_view body, bool utf8_checked) {
  auto scan = json_scan(body, utf8_checked);
  if (!scan) return std::unexpected(json_scan_failure(body, scan.error()));
  if (!scan->top_is_object) return std::unexpected(JsonFailure::not_an_object());
  return std::move(*scan);
}

Json json_value_at(std::string_view body, size_t start, size_t end, const JsonScan& read) {
  const std::string_view span = body.substr(start, end - start);
  // Blanking the span alone gives the same bytes as blanking the whole text there: it starts
  // and ends outside any string or comment.
  std::string blanked;
  if (read.blanks) blanked = blank_json_comments(span);
  if (read.lone_surrogates)
    blanked = workspace::mend_lone_surrogates(read.blanks ? std::string_view(blanked) : span);
  const std::string_view text = read.blanks || read.lone_surrogates ? std::string_view(blanked) : span;
  Json value = workspace::parse_ordered_json_within_bounds(text);
  return value.is_discarded() ? Json() : value;
}

Json json_config_servers(std::string_view body, const JsonScan& read) {
  const JsonMember* last = nullptr;
  for (const JsonMember& m : read.view.top.members)
    if (m.key == "mcpServers") last = &m;
  if (last == nullptr || body[last->value_start] != '{') return Json();
  return json_value_at(body, last->value_start, last->value_end, read);
}

}  // namespace vellumar::registry

#include "cli/json_scan.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vellumar::cli {

namespace {

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// Whether a byte of the word is below `n` (n at most 128).
constexpr bool byte_below(std::uint64_t word, unsigned n) {
  return ((word - kOnes * n) & ~word & kHighs) != 0;
}

// Whether a byte of the word ends a plain run of a string: '"', '\\' or a control byte.
constexpr bool special_byte(std::uint64_t word) {
  return byte_below(word ^ (kOnes * '"'), 1) || byte_below(word ^ (kOnes * '\\'), 1) ||
         byte_below(word, 0x20);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<JsonScan> run() {
    // The JSON reader takes a NUL byte for the end of the text and reads nothing after it.
    if (const void* nul = std::memchr(p_, '\0', static_cast<std::size_t>(end_ - p_))) {
      end_ = static_cast<const char*>(nul);
      out_.compact = false;
    }
    // The JSON reader passes over a byte-order mark at the start; writing again drops it.
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) {
      p_ += 3;
      out_.compact = false;
    }
    skip_space(false);
    if (p_ < end_ && *p_ == '[') out_.is_array = true;
    State state = State::value;
    for (;;) {
      switch (state) {
        case State::value:
          if (!value(state)) return std::nullopt;
          break;
        case State::key:
          if (!key()) return std::nullopt;
          state = State::value;
          break;
        case State::after:
          if (stack_.size() == 1) close_top_value();
          if (stack_.empty()) {
            skip_space(false);
            if (p_ != end_) return std::nullopt;
            return std::move(out_);
          }
          skip_space(true);
          if (p_ == end_) return std::nullopt;
          if (*p_ == ',') {
            ++p_;
            state = stack_.back() == '{' ? State::key : State::value;
          } else if (*p_ == (stack_.back() == '{' ? '}' : ']')) {
            ++p_;
            stack_.pop_back();
          } else {
            return std::nullopt;
          }
          break;
      }
    }
  }

 private:
  enum class State { value, key, after };
  enum class Member { other, id, method };

  void skip_space(bool between_tokens) {
    const char* start = p_;
    while (p_ < end_ && json_space(*p_)) ++p_;
    if (between_tokens && p_ != start) out_.compact = false;
  }

  // A value begins at `p_`: a scalar is read whole, a container is opened.
  bool value(State& next) {
    skip_space(!stack_.empty());
    if (p_ == end_) return false;
    if (stack_.size() == 1) value_start_ = p_;
    const char c = *p_;
    if (c == '{' || c == '[') {
      stack_.push_back(c);
      ++p_;
      skip_space(true);
      if (p_ < end_ && *p_ == (c == '{' ? '}' : ']')) {
        ++p_;
        stack_.pop_back();
        next = State::after;
      } else {
        next = c == '{' ? State::key : State::value;
      }
      return true;
    }
    next = State::after;
    if (c == '"') return string(nullptr);
    if (c == '-' || digit(c)) return number();
    return literal("true") || literal("false") || literal("null");
  }

  bool key() {
    skip_space(true);
    if (p_ == end_ || *p_ != '"') return false;
    const char* start = p_;
    bool escaped = false;
    if (!string(&escaped)) return false;
    if (stack_.size() == 1) {
      if (escaped) out_.keys_plain = false;
      const std::string_view raw(start, static_cast<std::size_t>(p_ - start));
      member_ = raw == "\"id\"" ? Member::id : raw == "\"method\"" ? Member::method : Member::other;
    }
    skip_space(true);
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    return true;
  }

  // A depth-one value ended at `p_`.
  void close_top_value() {
    const std::string_view span(value_start_, static_cast<std::size_t>(p_ - value_start_));
    if (stack_.back() == '[') {
      out_.elements.push_back(span);
    } else if (member_ == Member::id) {
      out_.id = span;
    } else if (member_ == Member::method) {
      out_.method = span;
    }
  }

  bool literal(const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  bool number() {
    const char* start = p_;
    bool whole = true;  // no fraction, no exponent
    if (*p_ == '-') ++p_;
    if (p_ < end_ && *p_ == '0') {
      ++p_;
    } else if (p_ < end_ && *p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && digit(*p_)) ++p_;
    } else {
      return false;
    }
    if (p_ < end_ && *p_ == '.') {
      whole = false;
      ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ < end_ && digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      whole = false;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !digit(*p_)) return false;
      while (p_ < end_ && digit(*p_)) ++p_;
    }
    // Read as the integer 0 and written back as "0".
    if (p_ - start == 2 && start[0] == '-' && start[1] == '0') out_.compact = false;
    return finite_number(std::string_view(start, static_cast<std::size_t>(p_ - start)), whole);
  }

  // The JSON reader refuses a number whose value passes the range of a double; an integer out
  // of the 64-bit ranges is read as a double.
  static bool finite_number(std::string_view token, bool whole) {
    if (whole && token.size() <= 18) return true;
    const std::string text(token);
    errno = 0;
    if (whole) {
      if (text[0] == '-') (void)std::strtoll(text.c_str(), nullptr, 10);
      else (void)std::strtoull(text.c_str(), nullptr, 10);
      if (errno != ERANGE) return true;
    }
    return std::isfinite(std::strtod(text.c_str(), nullptr));
  }

  // Four hexadecimal digits after "\u".
  bool hex4(unsigned& value) {
    if (end_ - p_ < 4) return false;
    value = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hex_value(p_[k]);
      if (h < 0) return false;
      value = value * 16 + static_cast<unsigned>(h);
    }
    p_ += 4;
    return true;
  }

  // A string from its opening quotation mark; `escaped` (when given) tells whether it holds an
  // escape. Only escapes the JSON writer writes the same way keep the text compact.
  bool string(bool* escaped) {
    ++p_;
    for (;;) {
      // Eight bytes at a time up to a quotation mark, a reverse solidus or a control byte.
      while (end_ - p_ >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p_, sizeof word);
        if (special_byte(word)) break;
        p_ += 8;
      }
      while (p_ < end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++p_;
      }
      if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (escaped) *escaped = true;
      if (end_ - p_ < 2) return false;
      const char e = p_[1];
      p_ += 2;
      switch (e) {
        case '"': case '\\': case 'b': case 'f': case 'n': case 'r': case 't':
          break;
        case '/':
          out_.compact = false;
          break;
        case 'u': {
          out_.compact = false;
          unsigned unit = 0;
          if (!hex4(unit)) return false;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
          }
          break;
        }
        default:
          return false;
      }
    }
  }

  const char* p_;
  const char* end_;
  std::vector<char> stack_;
  const char* value_start_ = nullptr;
  Member member_ = Member::other;
  JsonScan out_;
};

}  // namespace

std::optional<JsonScan> json_scan(std::string_view text) { return Scanner(text).run(); }

}  // namespace vellumar::cli

#include "cli/compact_json.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace vellumar::cli {

namespace {

using json = nlohmann::json;

// Writes the parser's events straight back out, so numbers keep their source text and
// members their order, and nesting depth costs no recursion.
class CompactWriter : public nlohmann::json_sax<json> {
 public:
  CompactJson result;

  bool null() override { return scalar("null"); }
  bool boolean(bool v) override { return scalar(v ? "true" : "false"); }
  bool number_integer(number_integer_t v) override { return scalar(std::to_string(v)); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(std::to_string(v)); }
  bool number_float(number_float_t, const string_t& raw) override { return scalar(raw); }
  bool string(string_t& v) override { return scalar(quoted(v)); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open('{', true); }
  bool end_object() override { return close('}'); }
  bool start_array(std::size_t) override { return open('[', false); }
  bool end_array() override { return close(']'); }

  bool key(string_t& k) override {
    Level& top = levels_.back();
    if (!top.first) out().push_back(',');
    top.first = false;
    if (levels_.size() == 1) top_key_ = k;
    out() += quoted(k);
    out().push_back(':');
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  struct Level {
    bool object;
    bool first = true;
  };

  std::string& out() { return result.text; }

  static std::string quoted(const std::string& s) {
    return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
  }

  void before_value() {
    if (levels_.empty()) return;
    Level& top = levels_.back();
    if (!top.object) {
      if (!top.first) out().push_back(',');
      top.first = false;
    }
    if (levels_.size() == 1) value_start_ = out().size();
  }

  void after_value() {
    if (levels_.size() != 1) return;
    std::string value = out().substr(value_start_);
    if (!levels_.back().object) {
      result.elements.push_back(std::move(value));
    } else if (top_key_ == "id") {
      result.id = value == "null" ? std::nullopt : std::optional<std::string>(value);
    } else if (top_key_ == "method") {
      result.initialize = value == "\"initialize\"";
    }
  }

  bool scalar(const std::string& token) {
    before_value();
    out() += token;
    after_value();
    return true;
  }

  bool open(char bracket, bool object) {
    before_value();
    if (levels_.empty() && !object) result.is_array = true;
    out().push_back(bracket);
    levels_.push_back(Level{object});
    return true;
  }

  bool close(char bracket) {
    out().push_back(bracket);
    levels_.pop_back();
    after_value();
    return true;
  }

  std::vector<Level> levels_;
  std::size_t value_start_ = 0;
  std::string top_key_;
};

}  // namespace

std::optional<CompactJson> compact_json(std::string_view text) {
  CompactWriter writer;
  bool ok = false;
  try {
    ok = json::sax_parse(text.begin(), text.end(), &writer);
  } catch (...) {
    ok = false;
  }
  if (!ok) return std::nullopt;
  return std::move(writer.result);
}

}  // namespace vellumar::cli

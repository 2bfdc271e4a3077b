#include "core/school/calendar_cache_json.h"

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/workspace/json_bounds.h"
#include "core/workspace/json_sax_accept.h"

namespace vellumar::school {

using json = nlohmann::ordered_json;

namespace {

// Looks for a key given twice in one object, building nothing. (A reader callback would do it
// too, but with one the JSON reader looks through every element read so far at the end of each
// object: quadratic in an array of 100,000 events.)
struct RepeatedKeys : workspace::JsonSaxAccept<json> {
  std::vector<std::set<std::string>> open;
  bool repeated = false;
  bool start_object(std::size_t) override {
    open.emplace_back();
    return true;
  }
  bool key(string_t& k) override {
    if (!open.back().insert(k).second) repeated = true;
    return !repeated;
  }
  bool end_object() override {
    open.pop_back();
    return true;
  }
};

}  // namespace

std::optional<json> json_parse_strict(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF") || !workspace::json_within_bounds(text)) return std::nullopt;
  RepeatedKeys keys;
  if (!json::sax_parse(text.begin(), text.end(), &keys) || keys.repeated) return std::nullopt;
  json value = json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace vellumar::school

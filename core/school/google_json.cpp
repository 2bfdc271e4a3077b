#include "core/school/google_json.h"

#include <set>
#include <string>
#include <vector>

namespace vellumar::school {

using json = nlohmann::ordered_json;

json google_json_parse(std::string_view text) {
  std::vector<std::set<std::string>> open;
  bool repeated = false;
  json::parser_callback_t note = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: open.emplace_back(); break;
      case json::parse_event_t::object_end:
        if (!open.empty()) open.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second) repeated = true;
        break;
      default: break;
    }
    return true;
  };
  json value = json::parse(text.begin(), text.end(), note, false);
  if (repeated) return json(json::value_t::discarded);
  return value;
}

std::string_view google_drop_bom(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

}  // namespace vellumar::school

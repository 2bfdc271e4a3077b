#include "core/school/calendar_cache.h"

#include <functional>
#include <map>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/school/calendar_cache_json.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::school {

using json = nlohmann::ordered_json;

namespace {

std::optional<Event> event_from_json(const json& v) {
  if (!v.is_object()) return std::nullopt;
  auto start = v.find("start");
  auto all_day = v.find("allDay");
  auto title = v.find("title");
  auto calendar = v.find("calendar");
  if (start == v.end() || !start->is_string() || all_day == v.end() || !all_day->is_boolean() ||
      title == v.end() || !title->is_string() || calendar == v.end() || !calendar->is_string())
    return std::nullopt;
  Event e{start->get<std::string>(), std::nullopt, all_day->get<bool>(), title->get<std::string>(),
          calendar->get<std::string>()};
  if (auto end = v.find("end"); end != v.end() && !end->is_null()) {
    if (!end->is_string()) return std::nullopt;
    e.end = end->get<std::string>();
  }
  return e;
}

}  // namespace

std::string compact_json(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string ical_row_ok(std::string_view name, std::size_t count, std::optional<std::string_view> note) {
  json row = json::object();
  row["name"] = std::string(name);
  row["ok"] = true;
  row["count"] = count;
  if (note) row["note"] = std::string(*note);
  return compact_json(row);
}

std::string ical_row_failed(std::string_view name, std::string_view error) {
  json row = json::object();
  row["name"] = std::string(name);
  row["ok"] = false;
  row["error"] = std::string(error);
  return compact_json(row);
}

std::optional<Cache> cache_parse(std::string_view text, bool google) {
  auto doc = json_parse_strict(text);
  if (!doc || !doc->is_object()) return std::nullopt;
  Cache cache;
  if (auto at = doc->find("fetchedAt"); at != doc->end() && !at->is_null()) {
    if (!at->is_number_integer()) return std::nullopt;
    if (at->is_number_unsigned() && at->get<std::uint64_t>() > INT64_MAX) return std::nullopt;
    cache.fetched_at = at->get<std::int64_t>();
  }
  auto rows = doc->find("calendars");
  auto events = doc->find("events");
  if (rows == doc->end() || !rows->is_array() || events == doc->end() || !events->is_array())
    return std::nullopt;
  for (const auto& row : *rows) cache.calendars.push_back(compact_json(row));
  for (const auto& v : *events) {
    auto e = event_from_json(v);
    if (!e) return std::nullopt;
    cache.events.push_back(std::move(*e));
  }
  if (google) {
    if (auto err = doc->find("error"); err != doc->end() && !err->is_null()) {
      if (!err->is_string()) return std::nullopt;
      cache.error = err->get<std::string>();
    }
  }
  return cache;
}

std::shared_ptr<const Cache> cache_file_load(const std::filesystem::path& file, bool google) {
  // Known by the text itself, not by the file's time (which file systems keep coarsely): reading
  // and hashing the text costs a few milliseconds, reading it as JSON far more.
  struct Read {
    std::size_t size = 0;
    std::size_t hash = 0;
    std::shared_ptr<const Cache> cache;
  };
  static std::mutex mutex;
  static std::map<std::string, Read> last;
  std::string text;
  if (!workspace::read_whole_file(file, text)) return std::make_shared<const Cache>();
  const std::size_t hash = std::hash<std::string_view>{}(text);
  const std::string key = file.string() + (google ? "|google" : "|ical");
  {
    std::lock_guard lock(mutex);
    auto it = last.find(key);
    if (it != last.end() && it->second.size == text.size() && it->second.hash == hash)
      return it->second.cache;
  }
  auto cache = std::make_shared<Cache>();
  if (auto parsed = cache_parse(text, google)) *cache = std::move(*parsed);
  std::lock_guard lock(mutex);
  last[key] = Read{text.size(), hash, cache};
  return cache;
}

Cache ical_cache_load(const std::filesystem::path& data) {
  return *cache_file_load(data / kIcalCacheFile, false);
}

void event_to_json(json& object, const std::vector<Event>& events) {
  json list = json::array();
  for (const auto& e : events) {
    json v = json::object();
    v["start"] = e.start;
    if (e.end) v["end"] = *e.end;
    v["allDay"] = e.all_day;
    v["title"] = e.title;
    v["calendar"] = e.calendar;
    list.push_back(std::move(v));
  }
  object["events"] = std::move(list);
}

json cache_to_json(const Cache& cache) {
  json out = json::object();
  out["fetchedAt"] = cache.fetched_at ? json(*cache.fetched_at) : json(nullptr);
  json rows = json::array();
  for (const auto& row : cache.calendars) {
    json v = workspace::parse_ordered_json_bounded(row);
    rows.push_back(v.is_discarded() ? json(nullptr) : std::move(v));
  }
  out["calendars"] = std::move(rows);
  event_to_json(out, cache.events);
  return out;
}

}  // namespace vellumar::school

#pragma once
// The calendar caches in the data folder: "ical-cache.json" (iCal subscriptions) and
// "google-cache.json" (Google Calendar). Refreshes replace a file whole; every view reads it
// between refreshes. Both files are compact JSON, keys in the order of the records below.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vellumar::school {

inline constexpr std::string_view kIcalCacheFile = "ical-cache.json";

// One calendar event in local time: `start` is "%Y-%m-%d" (all-day) or "%Y-%m-%dT%H:%M";
// `end`, in the same form, is exclusive.
struct Event {
  std::string start;
  std::optional<std::string> end;
  bool all_day = false;
  std::string title;
  std::string calendar;
  bool operator==(const Event&) const = default;
};

// The content of one cache file. Each row of `calendars` is one JSON object kept as its compact
// text (the iCal rows are {"name","ok","count"(,"note")} or {"name","ok","error"}; Google's rows carry
// Google's fields), so that this header needs no JSON library.
struct Cache {
  std::optional<std::int64_t> fetched_at;  // Unix seconds; none: never fetched
  std::vector<std::string> calendars;
  std::vector<Event> events;
  std::optional<std::string> error;  // the Google cache only
  bool operator==(const Cache&) const = default;
};

// The compact row texts of the iCal cache. A feed that was cut says so in "note".
std::string ical_row_ok(std::string_view name, std::size_t count,
                        std::optional<std::string_view> note = std::nullopt);
std::string ical_row_failed(std::string_view name, std::string_view error);

// Reads a cache file's text by the caches' rules: one JSON object and only white space after
// it, no byte-order mark, no key twice; "calendars" and "events" required; "fetchedAt" an
// integer, null or absent; in an event "start", "allDay", "title", "calendar" required and "end"
// a text, null or absent. With `google`, "error" may be a text, null or absent. Unknown keys are
// ignored. None when anything breaks the rules: no part of a damaged file is used.
std::optional<Cache> cache_parse(std::string_view text, bool google);

// The iCal cache of the data folder, or the empty cache when the file is missing or unreadable.
Cache ical_cache_load(const std::filesystem::path& data);

// A cache file read strictly (the empty cache when it is missing or damaged), shared with the
// last read of the same file while its text stays the same: the window asks for both caches
// every two seconds, and one may hold 100,000 events.
std::shared_ptr<const Cache> cache_file_load(const std::filesystem::path& file, bool google);

// The iCal layout as one object: "fetchedAt" (integer or null), "calendars", "events".
nlohmann::ordered_json cache_to_json(const Cache& cache);
// Adds the member "events" to an object being written; an event without end has no "end".
void event_to_json(nlohmann::ordered_json& object, const std::vector<Event>& events);

// Compact text of a JSON value; bytes that are not UTF-8 are replaced, never a throw.
std::string compact_json(const nlohmann::ordered_json& value);

}  // namespace vellumar::school

#include "core/school/google_calendar.h"

#include <algorithm>

#include <date/date.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/school/google_client.h"
#include "core/school/google_encode.h"
#include "core/school/google_endpoints.h"
#include "core/school/google_http.h"
#include "core/workspace/file_lock.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/json_member.h"
#include "core/workspace/settings.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/vault.h"
#include "platform/local_time.h"

namespace vellumar::school {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;
using std::chrono::system_clock;

namespace {

constexpr std::int64_t kFreshSeconds = 300;
constexpr std::int64_t kWindowBefore = 3888000;   // 45 days
constexpr std::int64_t kWindowAfter = 34560000;   // 400 days
constexpr int kMaxEventPages = 5;
constexpr const char* kExpired =
    "Google 로그인이 만료됐습니다. 다시 로그인해 주세요. (OAuth 동의 화면이 「테스트」 상태면 7일마다 만료됩니다)";

const json& member_or_null(const json& object, const char* name) {
  static const json null_value;
  if (!object.is_object()) return null_value;
  auto it = object.find(name);
  return it == object.end() ? null_value : *it;
}

// Reads `count` digits at `pos`.
bool digits(std::string_view s, std::size_t& pos, int count, int& out) {
  out = 0;
  for (int i = 0; i < count; ++i, ++pos) {
    if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return false;
    out = out * 10 + (s[pos] - '0');
  }
  return true;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

std::optional<date::sys_days> parse_day(std::string_view s, std::size_t& pos) {
  int y, m, d;
  if (!digits(s, pos, 4, y) || !expect(s, pos, '-') || !digits(s, pos, 2, m) ||
      !expect(s, pos, '-') || !digits(s, pos, 2, d))
    return std::nullopt;
  date::year_month_day ymd{date::year(y), date::month(static_cast<unsigned>(m)),
                           date::day(static_cast<unsigned>(d))};
  if (!ymd.ok()) return std::nullopt;
  return date::sys_days(ymd);
}

std::optional<date::sys_days> parse_date_only(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::size_t pos = 0;
  auto day = parse_day(*text, pos);
  if (!day || pos != text->size()) return std::nullopt;
  return day;
}

std::optional<system_clock::time_point> parse_rfc3339(std::string_view s) {
  std::size_t pos = 0;
  auto day = parse_day(s, pos);
  if (!day || pos >= s.size() || (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ')) return std::nullopt;
  ++pos;
  int hh, mm, ss;
  if (!digits(s, pos, 2, hh) || !expect(s, pos, ':') || !digits(s, pos, 2, mm) ||
      !expect(s, pos, ':') || !digits(s, pos, 2, ss))
    return std::nullopt;
  if (hh > 23 || mm > 59 || ss > 60) return std::nullopt;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    std::size_t start = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == start) return std::nullopt;
  }
  std::chrono::seconds offset{0};
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int sign = s[pos] == '-' ? -1 : 1;
    ++pos;
    int oh, om;
    if (!digits(s, pos, 2, oh) || !expect(s, pos, ':') || !digits(s, pos, 2, om) || oh > 23 || om > 59)
      return std::nullopt;
    offset = std::chrono::seconds(sign * (oh * 3600 + om * 60));
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  // A leap second counts as the last second of its minute.
  auto local = *day + std::chrono::hours(hh) + std::chrono::minutes(mm) +
               std::chrono::seconds(std::min(ss, 59));
  return system_clock::time_point(local - offset);
}

std::string utc_stamp(system_clock::time_point t) {
  auto ms = std::chrono::floor<std::chrono::milliseconds>(t);
  return date::format("%Y-%m-%dT%H:%M:%SZ", ms);
}

void add_events(const json& item, const std::string& calendar, std::vector<Event>& out) {
  std::string title = workspace::json_text_at(item, "summary").value_or("");
  if (title.empty()) title = "(제목 없음)";
  const json& start = member_or_null(item, "start");
  const json& end = member_or_null(item, "end");
  if (auto start_date = workspace::json_text_at(start, "date")) {
    auto first = parse_date_only(start_date);
    auto last = parse_date_only(workspace::json_text_at(end, "date"));
    if (!first || !last) return;
    for (auto d = *first; d < *last; d += date::days(1))
      out.push_back(Event{date::format("%Y-%m-%d", d), std::nullopt, true, title, calendar});
    return;
  }
  auto begins = google_event_time(workspace::json_text_at(start, "dateTime"));
  if (!begins) return;
  out.push_back(Event{*begins, google_event_time(workspace::json_text_at(end, "dateTime")), false, title, calendar});
}

// Fetches one calendar's events into `events`; fills "count", "ok" and "error" of the row.
void fetch_calendar(const workspace::HttpsClient& client, const std::string& base,
                    const std::string& access_token, const std::string& window, json& row,
                    std::vector<Event>& events) {
  const std::string id = row["id"].get<std::string>();
  const std::string name = row["name"].get<std::string>();
  std::size_t counted = 0;
  std::string page_token;
  for (int page = 0; page < kMaxEventPages; ++page) {
    std::string address = base + "/calendars/" + percent_encode(id) + "/events?" + window;
    if (page > 0) address += "&pageToken=" + percent_encode(page_token);
    auto reply = google_api_get(client, address, access_token);
    if (!reply) {
      row["ok"] = false;
      row["error"] = reply.error();
      break;
    }
    const json& items = member_or_null(*reply, "items");
    if (items.is_array()) {
      for (const auto& item : items) {
        if (workspace::json_text_at(item, "status") == "cancelled") continue;
        ++counted;
        add_events(item, name, events);
      }
    }
    auto next = workspace::json_text_at(*reply, "nextPageToken");
    if (!next || next->empty()) break;
    page_token = *next;
  }
  row["count"] = counted;
}

void write_cache(const fs::path& data, const Cache& cache) {
  std::error_code ec;
  fs::create_directories(data, ec);
  // A failed write leaves the older file; the caller still gets the complete result.
  (void)workspace::replace_file_locked(data / kGoogleCacheFile, compact_json(google_cache_to_json(cache)));
}

std::int64_t unix_seconds(system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// The renewed access token, or the text that stops the refresh.
Result<Token> fresh_token(Token token, const Client& client) {
  if (!token.access_token.empty() && token.expiry > now_millis()) return token;
  auto reply = google_token_post({{"refresh_token", token.refresh_token},
                                  {"client_id", client.id},
                                  {"client_secret", client.secret},
                                  {"grant_type", "refresh_token"}});
  if (!reply) {
    if (workspace::ascii_lower(reply.error()).find("invalid_grant") != std::string::npos) {
      (void)workspace::vault_delete(std::string(kGoogleTokenKey));
      return fail(kExpired);
    }
    return fail(reply.error());
  }
  token.access_token = workspace::json_text_at(*reply, "access_token").value_or("");
  token.expiry = google_token_expiry(*reply, now_millis());
  TRY(google_token_save(token));
  return token;
}

// Steps 5 to 8 of a refresh: everything after the token; the error stops the refresh.
Result<Cache> read_calendars(const fs::path& roaming, const std::string& access_token,
                             system_clock::time_point now) {
  workspace::HttpsClient client = TRY(google_agent());
  const std::string base = google_endpoints().calendar;
  std::vector<std::string> hidden = google_hidden_list(roaming);
  json list = TRY(google_api_get(client, base + "/users/me/calendarList?minAccessRole=reader&maxResults=250",
                                 access_token));
  std::string window = "timeMin=" + percent_encode(utc_stamp(now - std::chrono::seconds(kWindowBefore))) +
                       "&timeMax=" + percent_encode(utc_stamp(now + std::chrono::seconds(kWindowAfter))) +
                       "&singleEvents=true&orderBy=startTime&maxResults=2500";
  Cache cache;
  cache.fetched_at = unix_seconds(now);
  const json& items = member_or_null(list, "items");
  if (items.is_array()) {
    for (const auto& item : items) {
      json row = json::object();
      std::string id = workspace::json_text_at(item, "id").value_or("");
      row["id"] = id;
      row["name"] = workspace::json_text_at(item, "summaryOverride").value_or(workspace::json_text_at(item, "summary").value_or(id));
      row["color"] = member_or_null(item, "backgroundColor");
      bool on = std::find(hidden.begin(), hidden.end(), id) == hidden.end();
      row["on"] = on;
      const json& primary = member_or_null(item, "primary");
      row["primary"] = primary.is_boolean() && primary.get<bool>();
      row["count"] = 0;
      row["ok"] = true;
      if (on) fetch_calendar(client, base, access_token, window, row, cache.events);
      cache.calendars.push_back(compact_json(row));
    }
  }
  return cache;
}

}  // namespace

std::optional<std::string> google_event_time(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto when = parse_rfc3339(*text);
  if (!when) return std::nullopt;
  auto local = std::chrono::floor<std::chrono::minutes>(*when + platform::utc_offset(*when));
  return date::format("%Y-%m-%dT%H:%M", local);
}

std::vector<std::string> google_hidden_list(const fs::path& roaming) {
  return workspace::settings_texts(workspace::settings_read(roaming), "googleHidden");
}

Result<void> google_hidden_set(const fs::path& roaming, const std::string& id, bool shown) {
  return workspace::settings_update(roaming, [&](json& doc) -> Result<void> {
    auto hidden = workspace::settings_texts(doc, "googleHidden");
    std::erase(hidden, id);
    if (!shown) hidden.push_back(id);
    doc["googleHidden"] = hidden;
    return {};
  });
}

Cache google_cache_load(const fs::path& data) { return *cache_file_load(data / kGoogleCacheFile, true); }

json google_cache_to_json(const Cache& cache) {
  json out = cache_to_json(cache);
  out["error"] = cache.error ? json(*cache.error) : json(nullptr);
  return out;
}

Cache google_sync(const fs::path& roaming, const fs::path& data, bool forced) {
  return google_sync_at(roaming, data, forced, system_clock::now());
}

Cache google_sync_at(const fs::path& roaming, const fs::path& data, bool forced,
                     system_clock::time_point now) {
  Cache previous = google_cache_load(data);
  if (!forced && previous.fetched_at && unix_seconds(now) - *previous.fetched_at < kFreshSeconds)
    return previous;
  auto token = google_token_load();
  auto client = google_client_load();
  if (!token || !client) {
    Cache empty;
    write_cache(data, empty);
    return empty;
  }
  auto refreshed = [&]() -> Result<Cache> {
    Token fresh = TRY(fresh_token(*token, *client));
    return read_calendars(roaming, fresh.access_token, now);
  }();
  Cache result;
  if (refreshed) {
    result = std::move(*refreshed);
  } else {
    result = std::move(previous);
    result.error = refreshed.error();
  }
  write_cache(data, result);
  return result;
}

GoogleStatus google_status_load(const fs::path& data) {
  GoogleStatus status;
  auto token = google_token_load();
  status.signed_in = token.has_value();
  if (token) {
    status.email = token->email;
    status.name = token->name;
  }
  status.has_client = workspace::vault_has(std::string(kGoogleClientKey)) || builtin_google_client();
  // A token that does not read still shows the cache, while signedIn stays false.
  if (workspace::vault_has(std::string(kGoogleTokenKey))) status.cache = google_cache_load(data);
  return status;
}

json google_status_to_json(const GoogleStatus& status) {
  auto optional = [](const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); };
  json out = json::object();
  out["hasClient"] = status.has_client;
  out["signedIn"] = status.signed_in;
  out["email"] = optional(status.email);
  out["name"] = optional(status.name);
  json cache = google_cache_to_json(status.cache);
  for (auto& [key, value] : cache.items()) out[key] = value;
  return out;
}

}  // namespace vellumar::school

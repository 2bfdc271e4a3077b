#include "core/school/ical_subscriptions.h"

#include <chrono>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/school/academic.h"
#include "core/school/ical_feed.h"
#include "core/school/ical_parse.h"
#include "core/workspace/file_lock.h"
#include "core/workspace/settings.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/vault.h"

namespace vellumar::school {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr std::int64_t kReuseSeconds = 300;

std::string vault_key(const std::string& name) { return "ical/" + name; }

// The settings key of the names whose add has not finished: only a killed run leaves one, since
// every add removes it again under the same hold of the lock.
constexpr const char* kAdding = "calendarsAdding";

// Takes out of the vault the address of each name a killed add left unlisted (a listed name
// keeps its address, old or new), and drops the note. Call it under the settings lock.
void clear_unfinished_adds(json& doc) {
  if (!doc.contains(kAdding)) return;
  const auto listed = workspace::settings_texts(doc, "calendars");
  std::vector<std::string> still;  // a vault that cannot be reached now: tried again next time
  for (const std::string& name : workspace::settings_texts(doc, kAdding))
    if (std::find(listed.begin(), listed.end(), name) == listed.end() &&
        !workspace::vault_delete(vault_key(name)))
      still.push_back(name);
  if (still.empty()) doc.erase(kAdding);
  else doc[kAdding] = still;
}

// The trimmed address with webcal: read as https:.
std::string address_of(const std::string& raw_address) {
  std::string address(workspace::trim_unicode(raw_address));
  if (workspace::ascii_lower(address.substr(0, 7)) == "webcal:") address = "https:" + address.substr(7);
  return address;
}

}  // namespace

Result<void> ical_check(const std::string& name, const std::string& address) {
  if (workspace::trim_unicode(name).empty()) return fail("캘린더 이름을 적어 주세요.");
  if (!workspace::ascii_lower(address_of(address)).starts_with("https://"))
    return fail("https:// 로 시작하는 iCal 주소를 넣어 주세요.");
  return {};
}

Result<void> ical_add(const fs::path& roaming, const std::string& raw_name, const std::string& raw_address) {
  TRY(ical_check(raw_name, raw_address));
  std::string name(workspace::trim_unicode(raw_name));
  std::string address = address_of(raw_address);
  // The name is noted as being added before the address goes into the vault, and listed after,
  // all under one hold of the settings lock: a run killed on the way leaves a noted name, whose
  // address the next run takes out of the vault again, never a private address without a name.
  return workspace::settings_update_staged(roaming, [&](json& doc, const workspace::SettingsSave& save) -> Result<void> {
    clear_unfinished_adds(doc);
    auto adding = workspace::settings_texts(doc, kAdding);
    doc[kAdding] = adding;
    doc[kAdding].push_back(name);
    TRY(save(doc));
    auto stored = workspace::vault_set(vault_key(name), address);
    if (adding.empty()) doc.erase(kAdding);
    else doc[kAdding] = adding;
    if (!stored) {
      (void)save(doc);
      return stored;
    }
    auto names = workspace::settings_texts(doc, "calendars");
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    doc["calendars"] = names;
    return {};
  });
}

Result<void> ical_unlist(const fs::path& roaming, const std::string& name) {
  return workspace::settings_update(roaming, [&](json& doc) -> Result<void> {
    clear_unfinished_adds(doc);
    auto names = workspace::settings_texts(doc, "calendars");
    std::erase(names, name);
    doc["calendars"] = names;
    return {};
  });
}

Cache ical_refresh(const fs::path& roaming, const fs::path& data, bool force) {
  Cache old = ical_cache_load(data);
  std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  auto names = workspace::calendar_names(roaming);
  // A time in the future counts as recent.
  if (!force && old.fetched_at && *old.fetched_at > now - kReuseSeconds &&
      old.calendars.size() == names.size())
    return old;

  auto local = local_now();
  Cache fresh;
  if (!names.empty()) fresh.fetched_at = now;
  for (const auto& name : names) {
    auto address = workspace::vault_get(vault_key(name));
    if (!address) {
      fresh.calendars.push_back(ical_row_failed(name, "주소가 보관소에 없음"));
      continue;
    }
    auto body = ical_feed_get(*address);
    if (!body) {
      fresh.calendars.push_back(ical_row_failed(name, body.error()));
      continue;
    }
    IcalRead read = ical_parse(*body, name, local);
    if (!read.unreadable.empty()) {
      fresh.calendars.push_back(ical_row_failed(name, read.unreadable));
      continue;
    }
    const std::optional<std::string> note = ical_cut_note(read);
    fresh.calendars.push_back(
        ical_row_ok(name, read.events.size(), note ? std::optional<std::string_view>(*note) : std::nullopt));
    fresh.events.insert(fresh.events.end(), std::make_move_iterator(read.events.begin()),
                        std::make_move_iterator(read.events.end()));
  }
  std::error_code ec;
  fs::create_directories(data, ec);
  (void)workspace::replace_file_locked(data / kIcalCacheFile, compact_json(cache_to_json(fresh)));
  return fresh;
}

}  // namespace vellumar::school

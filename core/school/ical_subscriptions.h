#pragma once
// The teacher's iCal subscriptions: the names live in the settings key "calendars", each private
// address in the vault under "ical/<name>"; a refresh reads every feed into "ical-cache.json".
#include <filesystem>
#include <string>

#include "core/school/calendar_cache.h"
#include "platform/result.h"

namespace vellumar::school {

// Whether `ical_add` would take this name and address: its refusal, without storing anything.
[[nodiscard]] Result<void> ical_check(const std::string& name, const std::string& address);
// Stores the address (a webcal: address becomes https:) and adds the name once.
[[nodiscard]] Result<void> ical_add(const std::filesystem::path& roaming, const std::string& name,
                                    const std::string& address);
// Takes the name out of the subscription list (the vault entry is the caller's).
[[nodiscard]] Result<void> ical_unlist(const std::filesystem::path& roaming, const std::string& name);

// The current cache: without force, one written less than 300 s ago for as many subscriptions
// is reused as it is; otherwise every feed is fetched and the cache file replaced. Never fails:
// a feed's failure is its row.
Cache ical_refresh(const std::filesystem::path& roaming, const std::filesystem::path& data, bool force);

}  // namespace vellumar::school

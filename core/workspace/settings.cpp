#include "core/workspace/settings.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/workspace/file_lock.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/file_stamp.h"
#include "core/workspace/json_bounds.h"
#include "core/workspace/settings_file.h"

namespace vellumar::workspace {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

fs::path settings_path(const fs::path& roaming) { return roaming / "VELLUMAR" / "settings.json"; }

SettingsFile settings_file_read(const fs::path& roaming) {
  SettingsFile out;
  fs::path file = settings_path(roaming);
  std::error_code ec;
  auto status = fs::status(file, ec);
  if (ec || !fs::exists(status) || fs::is_directory(status)) return out;
  std::string text;
  if (!read_whole_file(file, text)) {
    out.damaged = true;
    return out;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  // Notes every object directly under a top-level key (or the top level itself) that names a
  // member twice; the reader alone would silently keep the last one.
  json doc = parse_ordered_json_noting_repeats(text, &out.repeated);
  if (doc.is_discarded() || !doc.is_object()) {
    out.damaged = true;
    out.repeated.clear();
    return out;
  }
  out.doc = std::move(doc);
  out.text = std::move(text);
  return out;
}

json settings_read(const fs::path& roaming) { return settings_file_read(roaming).doc; }

namespace {

// A copy of the file as it was, under a name no earlier copy has.
Result<void> keep_copy_aside(const fs::path& file, const std::string& text) {
  const fs::path copy =
      unused_name(file.string() + ".bad-" + file_stamp(std::chrono::system_clock::now()));
  return write_file_bytes(copy, text);
}

Result<void> write_settings_locked(const fs::path& roaming, const json& doc, bool damaged,
                                   bool keep_copy, const std::string& text) {
  fs::path file = settings_path(roaming);
  std::string bytes = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  // A damaged file would otherwise vanish under an object holding only the writer's key.
  if (damaged) TRY(set_aside_damaged(file));
  else if (keep_copy) TRY(keep_copy_aside(file, text));
  // Unlike replace_file, a failed rename leaves the temporary file where it is.
  fs::path temp = unique_temp_path(file);
  TRY(write_file_bytes(temp, bytes));
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) return fail(ec.message());
  return {};
}

// The settings lock, taken in the settings folder (made when missing).
Result<FileLock> lock_settings(const fs::path& roaming) {
  fs::path file = settings_path(roaming);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return fail(ec.message());
  return lock_file(file);
}

}  // namespace

Result<void> settings_file_update(const fs::path& roaming,
                                  const std::function<Result<void>(SettingsFile&)>& change) {
  FileLock held = TRY(lock_settings(roaming));
  SettingsFile current = settings_file_read(roaming);
  const bool damaged = current.damaged;
  TRY(change(current));
  return write_settings_locked(roaming, current.doc, damaged, current.keep_copy, current.text);
}

Result<void> settings_update_staged(const fs::path& roaming, const StagedSettingsChange& change) {
  FileLock held = TRY(lock_settings(roaming));
  SettingsFile current = settings_file_read(roaming);
  bool damaged = current.damaged;
  const SettingsSave save = [&](const json& doc) -> Result<void> {
    TRY(write_settings_locked(roaming, doc, damaged, false, current.text));
    damaged = false;
    return {};
  };
  TRY(change(current.doc, save));
  return save(current.doc);
}

Result<void> settings_update(const fs::path& roaming, const SettingsChange& change) {
  return settings_file_update(roaming, [&](SettingsFile& current) { return change(current.doc); });
}

Result<void> settings_write(const fs::path& roaming, const json& doc) {
  return settings_update(roaming, [&](json& current) -> Result<void> {
    current = doc;
    return {};
  });
}

Result<void> settings_put(const fs::path& roaming, const std::string& key, const json& value) {
  return settings_update(roaming, [&](json& doc) -> Result<void> {
    doc[key] = value;
    return {};
  });
}

Result<void> onboarded_set(const fs::path& roaming) { return settings_put(roaming, "onboarded", true); }

std::vector<std::string> settings_texts(const json& doc, const std::string& key) {
  std::vector<std::string> texts;
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_array()) return texts;
  for (const json& item : *it)
    if (item.is_string()) texts.push_back(item.get<std::string>());
  return texts;
}

std::vector<std::string> calendar_names(const fs::path& roaming) {
  return settings_texts(settings_read(roaming), "calendars");
}

}  // namespace vellumar::workspace

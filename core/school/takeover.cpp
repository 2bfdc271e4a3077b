#include "core/school/takeover.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/school/google_client.h"
#include "core/school/ical_subscriptions.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/settings.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/utf8.h"
#include "core/workspace/vault.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::school {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

std::string path_text(const fs::path& p) { return workspace::utf8_lossy(p.string()); }

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// The old settings' subscriptions that carry an address, or none when there is no row.
std::optional<std::vector<json>> old_calendars(const fs::path& settings) {
  std::string text;
  if (!workspace::read_whole_file(settings, text)) return std::nullopt;
  // Read exactly as the old install wrote it: a byte-order mark makes it unreadable (the JSON
  // reader alone would skip one).
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  json doc = workspace::parse_ordered_json_bounded(text);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto list = doc.find("calendars");
  if (list == doc.end() || !list->is_array()) return std::nullopt;
  std::vector<json> kept;
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    auto url = entry.find("url");
    if (url != entry.end() && url->is_string() && !url->get<std::string>().empty()) kept.push_back(entry);
  }
  if (kept.empty()) return std::nullopt;
  return kept;
}

ImportResult settings_row(const fs::path& settings, const std::vector<json>& kept, const fs::path& roaming,
                          bool import, const IcalAddFn& ical_add) {
  std::vector<std::string> subscribed = workspace::calendar_names(roaming);
  bool imported = true;
  std::string note;
  for (const auto& entry : kept) {
    auto name = entry.find("name");
    if (name == entry.end() || !name->is_string()) continue;
    std::string n = name->get<std::string>();
    bool present = std::find(subscribed.begin(), subscribed.end(), n) != subscribed.end() &&
                   workspace::vault_has("ical/" + n);
    if (present) continue;
    // After the first failure nothing more is imported.
    if (import && imported) {
      auto added = ical_add(roaming, n, entry["url"].get<std::string>());
      imported = added.has_value();
      if (!added) note = n + ": " + added.error();
    } else {
      imported = false;
      // Without importing, the row still tells why an address would stay behind.
      if (!import) {
        if (auto checked = ical_check(n, entry["url"].get<std::string>()); !checked)
          note += (note.empty() ? "" : " · ") + n + ": " + checked.error();
      }
    }
  }
  return ImportResult{path_text(settings), "iCal 비공개 주소 " + std::to_string(kept.size()) + "개", imported, note};
}

bool vault_token() { return workspace::vault_has(std::string(kGoogleTokenKey)); }

std::optional<std::string> old_file_text(const fs::path& file) {
  std::string text;
  if (!workspace::read_whole_file(file, text)) return std::nullopt;
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

// Whether the vault holds this very sign-in: the old file's refresh token.
bool vault_holds_token(const fs::path& file) {
  auto text = old_file_text(file);
  if (!text) return false;
  auto token = token_from_json(*text);
  auto held = google_token_load();
  return token && !token->refresh_token.empty() && held && held->refresh_token == token->refresh_token;
}

// Whether the vault holds this very client.
bool vault_holds_client(const fs::path& file) {
  auto text = old_file_text(file);
  auto held = workspace::vault_get(std::string(kGoogleClientKey));
  if (!text || !held) return false;
  auto client = client_from_installed_document(*text);
  if (!client) client = client_from_json(*text);
  auto vault_client = client_from_json(*held);
  return client && vault_client && client->id == vault_client->id;
}

// Imports the old token file when it holds a usable refresh token.
bool import_token(const fs::path& file) {
  std::string text;
  if (!workspace::read_whole_file(file, text)) return false;
  std::string_view body = text;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  auto token = token_from_json(body);
  if (!token || token->refresh_token.empty()) return false;
  return google_token_save(*token).has_value();
}

}  // namespace

std::vector<ImportResult> plain_scan_with(const fs::path& home, const fs::path& local, const fs::path& roaming,
                                          bool import, const IcalAddFn& ical_add) {
  std::vector<ImportResult> rows;
  for (const fs::path& folder : workspace::legacy_data_dirs(home, local)) {
    fs::path settings = folder / "settings.json";
    if (auto kept = old_calendars(settings)) {
      rows.push_back(settings_row(settings, *kept, roaming, import, ical_add));
    }

    fs::path token_file = folder / "google-token.json";
    fs::path client_file = folder / "google-client.json";
    // The old files are only read: deleting one is the teacher's own step afterwards.
    bool token_done = false;
    bool client_done = false;
    if (import && is_file(client_file)) {
      bool want_token = false;
      if (workspace::vault_has(std::string(kGoogleClientKey))) {
        client_done = true;
        token_done = vault_token();
        want_token = !token_done;
      } else if (std::string text; !workspace::read_whole_file(client_file, text)) {
        token_done = vault_token();
      } else {
        client_done = google_client_import(text).has_value();
        token_done = vault_token();
        want_token = client_done && !token_done;
      }
      if (want_token) token_done = import_token(token_file);
    }
    // `imported` tells whether the secret is in the vault: after an import every later look
    // shows it so, instead of "평문" for good.
    token_done = token_done || vault_holds_token(token_file);
    client_done = client_done || vault_holds_client(client_file);
    if (is_file(token_file)) {
      // A sign-in only works with the client it was made for.
      std::string note = !token_done && !is_file(client_file)
                             ? "클라이언트 파일이 없어 옮길 수 없습니다. 설정 → 캘린더에서 Google 로 다시 로그인하세요"
                             : "";
      rows.push_back({path_text(token_file), "구글 로그인 토큰", token_done, note});
    }
    if (is_file(client_file)) rows.push_back({path_text(client_file), "구글 OAuth 클라이언트 비밀", client_done});
  }
  return rows;
}

std::vector<ImportResult> plain_scan(const fs::path& home, const fs::path& local, const fs::path& roaming,
                                     bool import) {
  return plain_scan_with(home, local, roaming, import, ical_add);
}

json import_results_to_json(const std::vector<ImportResult>& rows) {
  json out = json::array();
  for (const auto& r : rows) {
    json row = json::object();
    row["file"] = r.file;
    row["what"] = r.what;
    row["imported"] = r.imported;
    if (!r.note.empty()) row["note"] = r.note;
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace vellumar::school

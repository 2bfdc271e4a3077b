#include "core/board/claude_sessions.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <utility>

#include "core/workspace/ascii_text.h"
#include "core/workspace/bounded_read.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/utf8.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::board {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// The desktop application's session and task files are small records; one past this is not read.
constexpr std::size_t kMaxClaudeFileBytes = 16 * 1024 * 1024;

// The members of a session file that the view shows; null counts as absent.
struct Head {
  std::optional<std::string> sessionId, title, cwd, model;
  std::optional<json> createdAt, lastActivityAt;
  std::optional<bool> isArchived;
  std::optional<std::int64_t> completedTurns;
  std::optional<std::string> scheduledTaskId, taskId;
};

struct CachedHead {
  double written_ms = 0;
  Head head;
};

std::mutex& head_cache_lock() {
  static std::mutex m;
  return m;
}
std::map<std::string, CachedHead>& head_cache() {
  static std::map<std::string, CachedHead> cache;
  return cache;
}

bool name_test(std::string_view name) {
  return workspace::ascii_lower(name).starts_with("claude_");
}

bool holds_sessions(const fs::path& root) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(root / std::string(kCodeSessions), ec)) ||
         fs::exists(fs::symlink_status(root / std::string(kCoworkSessions), ec));
}

std::vector<std::string> entry_names(const fs::path& folder, bool* listed = nullptr) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (listed) *listed = !ec;
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec))
    names.push_back(workspace::utf8_lossy(it->path().filename().string()));
  return names;
}

// Milliseconds since 1970 as a floating-point number; 0 before 1970.
double millis_since_epoch(fs::file_time_type written) {
  auto sys = std::chrono::file_clock::to_sys(written);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
  return ms < 0 ? 0.0 : static_cast<double>(ms);
}

template <class T>
bool take(const json& doc, const char* key, std::optional<T>& out) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return true;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) return false;
    out = it->get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    if (it->is_number_unsigned()) {
      if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return false;
      out = static_cast<std::int64_t>(it->get<std::uint64_t>());
    } else if (it->is_number_integer()) {
      out = it->get<std::int64_t>();
    } else {
      return false;
    }
  } else {
    out = *it;
  }
  return true;
}

// One JSON object and nothing but white space after it; a member of the wrong type or given
// twice makes the whole file unreadable. No byte-order mark is skipped.
std::optional<Head> parse_head(const std::string& bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF") || !workspace::json_within_bounds(bytes))
    return std::nullopt;
  static const std::set<std::string_view> kMembers{
      "sessionId",       "title",          "cwd",        "model",
      "createdAt",       "lastActivityAt", "isArchived", "completedTurns",
      "scheduledTaskId", "taskId"};
  std::set<std::string> seen;
  bool twice = false;
  json doc = json::parse(
      bytes,
      [&](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::key && depth == 1 && parsed.is_string()) {
          const std::string& key = parsed.get_ref<const std::string&>();
          if (kMembers.contains(key) && !seen.insert(key).second) twice = true;
        }
        return true;
      },
      false);
  if (doc.is_discarded() || !doc.is_object() || twice) return std::nullopt;
  Head h;
  if (!take(doc, "sessionId", h.sessionId) || !take(doc, "title", h.title) ||
      !take(doc, "cwd", h.cwd) || !take(doc, "model", h.model) ||
      !take(doc, "createdAt", h.createdAt) || !take(doc, "lastActivityAt", h.lastActivityAt) ||
      !take(doc, "isArchived", h.isArchived) || !take(doc, "completedTurns", h.completedTurns) ||
      !take(doc, "scheduledTaskId", h.scheduledTaskId) || !take(doc, "taskId", h.taskId))
    return std::nullopt;
  return h;
}

// The lock is held only to look up or store, never while a file is read or parsed.
std::optional<Head> cached_head(const fs::path& file, double written_ms) {
  const std::string key = file.string();
  {
    std::lock_guard lock(head_cache_lock());
    auto it = head_cache().find(key);
    if (it != head_cache().end() && it->second.written_ms == written_ms) return it->second.head;
  }
  auto bytes = workspace::read_file_bounded(file, kMaxClaudeFileBytes);
  if (!bytes) return std::nullopt;
  auto head = parse_head(*bytes);
  if (!head) return std::nullopt;
  std::lock_guard lock(head_cache_lock());
  head_cache()[key] = CachedHead{written_ms, *head};
  return head;
}

std::string waiting_id(std::string name) {
  while (name.ends_with(".json")) name.resize(name.size() - 5);
  return name;
}

ClaudeSession session_of(const Head& h, double written_ms, bool waiting) {
  ClaudeSession s;
  s.id = h.sessionId.value_or("");
  s.title = h.title && !h.title->empty() ? *h.title : "(제목 없음)";
  s.cwd = h.cwd.value_or("");
  s.model = h.model.value_or("");
  s.createdAt = JsonValue(h.createdAt.value_or(json()));
  s.lastActivityAt = JsonValue(h.lastActivityAt ? *h.lastActivityAt : json(written_ms));
  s.archived = h.isArchived.value_or(false);
  s.turns = h.completedTurns.value_or(0);
  if (h.scheduledTaskId)
    s.fromTask = h.scheduledTaskId;
  else
    s.fromTask = h.taskId;
  s.waiting = waiting;
  return s;
}

double activity_key(const ClaudeSession& s) {
  const json& v = s.lastActivityAt.get();
  return v.is_number() ? v.get<double>() : 0.0;
}

const json* first_member(const json& doc, std::initializer_list<const char*> keys,
                         bool (json::*is)() const) {
  for (const char* k : keys) {
    auto it = doc.find(k);
    if (it != doc.end() && ((*it).*is)()) return &*it;
  }
  return nullptr;
}

std::string first_text(const json& doc, std::initializer_list<const char*> keys) {
  const json* v = first_member(doc, keys, &json::is_string);
  return v ? v->get<std::string>() : std::string();
}

std::string schedule_text(const json& task) {
  if (auto it = task.find("schedule"); it != task.end() && it->is_string())
    return it->get<std::string>();
  if (auto it = task.find("humanSchedule"); it != task.end() && it->is_string())
    return it->get<std::string>();
  if (const json* cron = first_member(task, {"cronExpression", "cron"}, &json::is_string)) {
    // Only the first of the two that is text counts.
    std::string text = cron->get<std::string>();
    if (!text.empty()) {
      std::string described = describe_cron(text);
      if (!described.empty()) return described;
    }
  }
  if (auto it = task.find("fireAt"); it != task.end() && it->is_string())
    return "한 번 " + it->get<std::string>();
  return "";
}

json stored_or(const json& task, const char* key, const char* fallback) {
  if (auto it = task.find(key); it != task.end()) return *it;
  if (auto it = task.find(fallback); it != task.end()) return *it;
  return nullptr;
}

Routine routine_of(const json& task, std::string_view where) {
  Routine r;
  r.where = std::string(where);
  if (!task.is_object()) return r;
  r.id = first_text(task, {"taskId", "id", "name"});
  const json* title = first_member(task, {"displayName", "title", "name"}, &json::is_string);
  r.title = title ? title->get<std::string>() : r.id;
  r.schedule = schedule_text(task);
  auto enabled = task.find("enabled");
  r.enabled = !(enabled != task.end() && enabled->is_boolean() && !enabled->get<bool>());
  r.lastRunAt = JsonValue(stored_or(task, "lastRunAt", "lastRun"));
  r.nextRunAt = JsonValue(stored_or(task, "nextRunAt", "nextRun"));
  return r;
}

bool all_digits(std::string_view s, bool commas = false) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(c >= '0' && c <= '9') && !(commas && c == ',')) return false;
  return true;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

std::string pad2(std::string_view s) {
  return std::string(s.size() < 2 ? 2 - s.size() : 0, '0') + std::string(s);
}

}  // namespace

std::vector<fs::path> claude_roots(const workspace::KnownDirs& dirs) {
  std::vector<fs::path> candidates;
  const fs::path data_folder = dirs.local / "Claude-Data";
  for (const std::string& name : subfolder_names(data_folder))
    if (name_test(name)) candidates.push_back(data_folder / name);
  candidates.push_back(dirs.roaming / "Claude");
  const fs::path packages = dirs.local / "Packages";
  for (const std::string& name : subfolder_names(packages))
    if (name_test(name))
      candidates.push_back(packages / name / "LocalCache" / "Roaming" / "Claude");
  std::vector<fs::path> roots;
  for (fs::path& c : candidates)
    if (holds_sessions(c)) roots.push_back(std::move(c));
  return roots;
}

std::vector<fs::path> session_folders(const std::vector<fs::path>& roots, std::string_view kind) {
  std::vector<fs::path> folders;
  for (const fs::path& root : roots) {
    const fs::path kind_folder = root / std::string(kind);
    for (const std::string& first : subfolder_names(kind_folder))
      for (const std::string& second : subfolder_names(kind_folder / first))
        folders.push_back(kind_folder / first / second);
  }
  return folders;
}

std::vector<ClaudeSession> collect_claude_sessions(const std::vector<fs::path>& roots) {
  std::vector<ClaudeSession> sessions;
  std::set<std::string> seen;
  for (const fs::path& folder : session_folders(roots, kCodeSessions)) {
    std::set<std::string> waiting;
    for (const std::string& name : entry_names(folder / "waiting-input"))
      waiting.insert(waiting_id(name));
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = workspace::utf8_lossy(it->path().filename().string());
      if (!name.starts_with("local_") || !name.ends_with(".json")) continue;
      std::error_code time_ec;
      auto written = it->last_write_time(time_ec);
      if (time_ec) continue;
      const double written_ms = millis_since_epoch(written);
      auto head = cached_head(it->path(), written_ms);
      if (!head) continue;
      std::string id = head->sessionId.value_or("");
      if (!seen.insert(id).second) continue;
      sessions.push_back(session_of(*head, written_ms, waiting.contains(id)));
    }
  }
  std::stable_sort(sessions.begin(), sessions.end(),
                   [](const ClaudeSession& a, const ClaudeSession& b) {
                     return activity_key(a) > activity_key(b);
                   });
  return sessions;
}

std::vector<Routine> collect_routines(const std::vector<fs::path>& roots) {
  std::vector<Routine> routines;
  std::set<std::string> seen;
  const std::pair<std::string_view, std::string_view> kinds[] = {{kCodeSessions, "Code"},
                                                                 {kCoworkSessions, "Cowork"}};
  for (const auto& [kind, where] : kinds) {
    for (const fs::path& folder : session_folders(roots, kind)) {
      auto bytes = workspace::read_file_bounded(folder / "scheduled-tasks.json", kMaxClaudeFileBytes);
      if (!bytes || !workspace::is_valid_utf8(*bytes)) continue;
      json doc = workspace::parse_ordered_json_bounded(*bytes);
      if (doc.is_discarded() || !doc.is_object()) continue;
      auto tasks = doc.find("scheduledTasks");
      if (tasks == doc.end() || !tasks->is_array()) continue;
      for (const json& task : *tasks) {
        Routine r = routine_of(task, where);
        if (!seen.insert(r.where + "|" + r.id).second) continue;
        routines.push_back(std::move(r));
      }
    }
  }
  return routines;
}

std::string describe_cron(std::string_view cron) {
  std::vector<std::string_view> fields;
  for (std::size_t pos = 0; pos < cron.size();) {
    while (pos < cron.size() && workspace::is_ascii_space(cron[pos])) ++pos;
    std::size_t start = pos;
    while (pos < cron.size() && !workspace::is_ascii_space(cron[pos])) ++pos;
    if (pos > start) fields.push_back(cron.substr(start, pos - start));
  }
  const std::string unchanged(cron);
  if (fields.size() != 5 || !all_digits(fields[0]) || !all_digits(fields[1], true) ||
      fields[3] != "*")
    return unchanged;
  std::string times;
  for (std::string_view hour : split(fields[1], ',')) {
    if (!times.empty()) times += "·";
    times += pad2(hour) + ":" + pad2(fields[0]);
  }
  const std::string_view dom = fields[2], dow = fields[4];
  if (dom == "*") {
    if (dow == "*") return "매일 " + times;
    if (dow == "1-5") return "평일 " + times;
    static constexpr std::string_view kDays[] = {"일", "월", "화", "수", "목", "금", "토"};
    std::string names;
    for (std::string_view piece : split(dow, ',')) {
      if (piece.size() != 1 || piece[0] < '0' || piece[0] > '6') return unchanged;
      if (!names.empty()) names += "·";
      names += kDays[piece[0] - '0'];
    }
    return names + " " + times;
  }
  if (all_digits(dom) && dow == "*") return "매달 " + std::string(dom) + "일 " + times;
  return unchanged;
}

json claude_session_to_json(const ClaudeSession& s) {
  json j = json::object();
  j["id"] = s.id;
  j["title"] = s.title;
  j["cwd"] = s.cwd;
  j["model"] = s.model;
  j["createdAt"] = s.createdAt.get();
  j["lastActivityAt"] = s.lastActivityAt.get();
  j["archived"] = s.archived;
  j["turns"] = s.turns;
  j["fromTask"] = s.fromTask ? json(*s.fromTask) : json(nullptr);
  j["waiting"] = s.waiting;
  return j;
}

json routine_to_json(const Routine& r) {
  json j = json::object();
  j["id"] = r.id;
  j["where"] = r.where;
  j["title"] = r.title;
  j["schedule"] = r.schedule;
  j["enabled"] = r.enabled;
  j["lastRunAt"] = r.lastRunAt.get();
  j["nextRunAt"] = r.nextRunAt.get();
  return j;
}

}  // namespace vellumar::board

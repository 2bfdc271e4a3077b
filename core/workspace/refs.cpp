/*
 * Keeps the teacher's links and files as a JSON store in the data folder and builds the sorted
 * list that is shown from it. Changes go through change_refs, which takes the list's lock, loads
 * the store, runs the caller's change on it and writes only when that change asks for it. Reading
 * runs from load_refs through parse_store; list_refs then adds built-in entries, recomputes kinds
 * and sorts. New and edited entries pass checked_ref before the lock is taken, so a refused one
 * leaves the list untouched. An upload is copied into the forms folder first and then stored
 * through put_ref.
 */
#include "core/workspace/refs.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>

#include <fmt/format.h>
#include <date/date.h>
#include <nlohmann/json.hpp>

#include "core/workspace/file_lock.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/leftovers.h"
#include "core/workspace/text_utf8.h"
#include "platform/file_names.h"
#include "platform/launchable.h"
#include "platform/rename.h"
#include "platform/local_time.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::workspace {
namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

namespace {

constexpr std::string_view kRefsFile = "refs.json";
constexpr std::string_view kMaterials = "자료";
// Both the group value stored in an entry and the folder name forms_dir uses, so changing it would
// also send uploads to another folder.
constexpr std::string_view kForms = "양식";

struct Builtin {
  const char* id;
  const char* group;
  const char* name;
  const char* url;
  const char* note;
};

// The two spreadsheet templates stay placeholders until the shared copies are published; an
// address holding "_TEMPLATE_ID" is never offered.
constexpr std::array<Builtin, 4> kBuiltins{{
    {"default-1", "양식", "월중계획 양식",
     "https://docs.google.com/spreadsheets/d/MONTHLY_TEMPLATE_ID/copy",
     "누르면 내 드라이브에 사본이 생깁니다. 달마다 탭 하나."},
    {"default-2", "양식", "주간업무계획 양식(주간 교육활동 계획)",
     "https://docs.google.com/spreadsheets/d/WEEKLY_TEMPLATE_ID/copy",
     "누르면 내 드라이브에 사본이 생깁니다. 주마다 탭 하나."},
    {"default-3", "자료", "2022 개정 교육과정 원문·해설서",
     "https://ncic.re.kr/mobile.kri.org4.inventoryList.do",
     "국가교육과정정보센터(NCIC). 「2022 개정 시기」 에서 총론·교과별 원문과 해설서."},
    {"default-4", "자료", "2019 개정 누리과정 자료", "https://i-nuri.go.kr/main/board/list.do",
     "교사 i-누리 자료누리. 해설서·놀이실행자료·고시문 리플릿."},
}};

std::vector<Ref> builtin_refs() {
  std::vector<Ref> out;
  for (const Builtin& b : kBuiltins) {
    // A placeholder's id stays out of "seeded" too, because default_refs and seed_builtins take
    // their ids from this result. The entry is therefore still offered to existing lists once its
    // address is a real one.
    if (std::string_view(b.url).find("_TEMPLATE_ID") != std::string_view::npos) continue;
    out.push_back({b.id, b.group, b.name, b.url, b.note, ref_kind(b.url)});
  }
  return out;
}

std::string trimmed(std::string_view s) { return std::string(trim_unicode(s)); }

// A text member: missing reads as empty, any other type fails the read.
bool text_member(const nlohmann::json& obj, const char* key, std::string& out) {
  // A missing key leaves `out` as the caller set it, which is how ref_from_json gets its default
  // group. A JSON null is a value of another type and fails.
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

std::optional<Ref> ref_from_json(const nlohmann::json& v) {
  if (!v.is_object()) return std::nullopt;
  Ref r;
  r.group = default_ref_group();
  if (!text_member(v, "id", r.id) || !text_member(v, "group", r.group) ||
      !text_member(v, "name", r.name) || !text_member(v, "url", r.url) ||
      !text_member(v, "note", r.note) || !text_member(v, "kind", r.kind))
    return std::nullopt;
  return r;
}

struct ReadStore {
  Store store;
  bool whole = true;  // false when some entry could not be read and was left out
};

// A store from the file's text; none when it is not a store. An entry that does not read costs
// only itself.
std::optional<ReadStore> parse_store(std::string_view text) {
  // These three bytes are the UTF-8 byte-order mark, which some text editors put at the start of a
  // file.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto v = workspace::parse_json_bounded(text);
  if (v.is_discarded() || !v.is_object()) return std::nullopt;
  ReadStore read;
  // Either list may be missing: "{}" is a whole store with no items and nothing offered yet. A
  // list of the wrong type refuses the whole text instead.
  if (auto it = v.find("items"); it != v.end()) {
    if (!it->is_array()) return std::nullopt;
    for (const auto& item : *it) {
      // The cleared flag matters to keep_damaged, which looks at it before a write replaces the
      // file. load_refs ignores it and gives the entries that did read.
      if (auto r = ref_from_json(item)) read.store.items.push_back(std::move(*r));
      else read.whole = false;
    }
  }
  if (auto it = v.find("seeded"); it != v.end()) {
    if (!it->is_array()) return std::nullopt;
    for (const auto& id : *it) {
      if (id.is_string()) read.store.seeded.push_back(id.get<std::string>());
      else read.whole = false;
    }
  }
  return read;
}

std::string store_text(const Store& store) {
  // The ordered JSON type writes keys in the order they are given here; the plain one would sort
  // them.
  ojson items = ojson::array();
  for (const Ref& r : store.items)
    items.push_back({{"id", r.id}, {"group", r.group}, {"name", r.name},
                     {"url", r.url}, {"note", r.note}, {"kind", r.kind}});
  ojson doc = {{"items", std::move(items)}, {"seeded", store.seeded}};
  // Bytes that are not valid UTF-8 come out as the replacement character, where the library's
  // default handler would throw.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// A "refs.json" that does not read whole as a store is kept aside, so the write cannot destroy
// it or an entry that was left out.
Result<void> keep_damaged(const fs::path& file) {
  std::error_code ec;
  // The entry itself is looked at, not a link's target, so a link to a missing file still counts
  // as something to keep. No entry means a first write with nothing to set aside.
  if (!fs::exists(fs::symlink_status(file, ec))) return {};
  std::string text;
  // The file is read afresh here; one that cannot be read at all falls through and is set aside
  // like a damaged one.
  if (read_whole_file(file, text))
    if (auto read = parse_store(text); read && read->whole) return {};
  return set_aside_damaged(file);
}

// Local time as "%Y%m%d%H%M%S" and three digits of milliseconds.
std::string local_time_id() {
  auto now = std::chrono::system_clock::now();
  auto local = date::floor<std::chrono::milliseconds>(now + platform::utc_offset(now));
  auto day = date::floor<date::days>(local);
  date::year_month_day ymd(day);
  date::hh_mm_ss<std::chrono::milliseconds> tod(local - day);
  // Four digits for the year, two for each of the five parts after it and three for the
  // milliseconds give 17 digits.
  return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}{:03}", int(ymd.year()),
                     unsigned(ymd.month()), unsigned(ymd.day()), tod.hours().count(),
                     tod.minutes().count(), tod.seconds().count(), tod.subseconds().count());
}

bool has_id(const Store& store, std::string_view id) {
  return std::any_of(store.items.begin(), store.items.end(),
                     [&](const Ref& r) { return r.id == id; });
}

// Must run on the store about to be written, under the list's lock, as its callers do inside
// change_refs; otherwise two runs could pick the same id. When base "X" is taken, "X-2" is tried,
// then "X-3".
std::string new_id(const Store& store) {
  std::string base = local_time_id();
  std::string id = base;
  for (int n = 2; has_id(store, id); ++n) id = fmt::format("{}-{}", base, n);
  return id;
}

// "youtube.com" from "https://user@www.YouTube.com:443/watch?v=1" (already lower-cased).
std::string_view url_host(std::string_view lower) {
  // The text must hold "://"; ref_kind has checked the scheme before web_kind calls this.
  std::size_t start = lower.find("://");
  std::string_view rest = lower.substr(start + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  return rest.substr(0, rest.find(':'));
}

// The character before the suffix must be a dot: "m.youtube.com" matches "youtube.com" but
// "notyoutube.com" does not. The size test comes before the index so that it stays in range.
bool host_is(std::string_view host, std::string_view domain) {
  return host == domain ||
         (host.size() > domain.size() && host.ends_with(domain) &&
          host[host.size() - domain.size() - 1] == '.');
}

std::string web_kind(std::string_view lower) {
  std::string_view host = url_host(lower);
  std::string_view path = lower.substr(lower.find("://") + 3);
  // Without a slash after the host, find gives npos, and min turns that into an empty path instead
  // of an out-of-range substr.
  path = path.substr(std::min(path.find('/'), path.size()));
  bool docs = host == "docs.google.com";
  if (docs && path.starts_with("/spreadsheets")) return "구글 시트";
  if (docs && path.starts_with("/presentation")) return "구글 슬라이드";
  if (docs && path.starts_with("/document")) return "구글 문서";
  if ((docs && path.starts_with("/forms")) || host == "forms.gle") return "구글 설문";
  if (host == "drive.google.com") return "구글 드라이브";
  if (host_is(host, "padlet.com")) return "패들렛";
  if (host_is(host, "canva.com")) return "캔바";
  if (host_is(host, "youtube.com") || host == "youtu.be") return "유튜브";
  return "홈페이지";
}

std::string extension_of(const fs::path& p) {
  std::string ext = p.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  return ascii_lower(ext);
}

bool exists_entry(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// "report.hwp" gives ("report", ".hwp"); ".env" and "notes" have no extension.
std::pair<std::string, std::string> split_name(const std::string& name) {
  // The last dot decides: "a.tar.gz" gives ("a.tar", ".gz").
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

// The temporary name of an upload being copied.
constexpr std::string_view kUploadingName = "올리는 중";

// "stem.ext" (n = 1) or "stem(n).ext", within the file system's limit: a name too long for the
// counter is shortened before its extension, never through it.
std::string free_name_candidate(const std::string& stem, const std::string& ext, int n,
                                std::size_t limit) {
  // With a limit of 255, a 249-byte stem and ".hwpx" fit as they are (254). For n = 2 the counter
  // and extension take 8 bytes, 257 in all, so the stem is cut to at most 247.
  const std::string counter = n == 1 ? "" : fmt::format("({})", n);
  const std::size_t fixed = counter.size() + ext.size();
  // When the counter and extension alone fill the limit there is no room for a stem, and the
  // unsigned subtraction below must not run.
  if (stem.size() + fixed <= limit || fixed >= limit) return stem + counter + ext;
  return truncate_bytes(stem, limit - fixed) + counter + ext;
}

}  // namespace

std::string default_ref_group() { return std::string(kMaterials); }

Store default_refs() {
  Store store;
  store.items = builtin_refs();
  // Marking the entries as offered at once is what keeps a removed one from being added again by
  // seed_builtins.
  for (const Ref& r : store.items) store.seeded.push_back(r.id);
  return store;
}

// Takes no lock itself: change_refs calls it with the lock held, list_refs without it for a first
// look.
std::optional<Store> load_refs(const fs::path& dir) {
  std::string text;
  if (!read_whole_file(dir / kRefsFile, text)) return std::nullopt;
  auto read = parse_store(text);
  if (!read) return std::nullopt;
  return std::move(read->store);
}

namespace {

Result<void> write_refs(const fs::path& dir, const Store& store) {
  fs::path file = dir / kRefsFile;
  // Runs before the replacement, and its failure ends the write, so the old file stays in place
  // when it could not be kept aside.
  TRY(keep_damaged(file));
  return replace_file(file, store_text(store));
}

// Under the list's lock: the store as the file holds it (`absent` when there is none), changed
// by `change` (Store&, whether it came from the file) and saved when that gives true.
template <class Change>
Result<Store> change_refs(const fs::path& dir, const Store& absent, Change change) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The lock lives until this function returns and so covers the load, the change and the write.
  // Released earlier, another run's write could fall between them and be lost.
  FileLock held = TRY(lock_file(dir / kRefsFile));
  std::optional<Store> loaded = load_refs(dir);
  Store store = loaded.value_or(absent);
  // An error from `change` returns here before anything is written.
  if (TRY(change(store, loaded.has_value()))) TRY(write_refs(dir, store));
  return store;
}

// Adds the built-in entries not offered yet; true when there were any.
bool seed_builtins(Store& store) {
  bool added = false;
  for (const Ref& b : builtin_refs()) {
    if (std::find(store.seeded.begin(), store.seeded.end(), b.id) != store.seeded.end()) continue;
    // The id is noted even when the entry is already present under its id or address, so a later
    // removal of that entry is final.
    store.seeded.push_back(b.id);
    added = true;
    bool present = std::any_of(store.items.begin(), store.items.end(), [&](const Ref& r) {
      return r.id == b.id || r.url == b.url;
    });
    if (!present) store.items.push_back(b);
  }
  return added;
}

}  // namespace

Result<void> save_refs(const fs::path& dir, const Store& store) {
  TRY(change_refs(dir, store, [&](Store& current, bool) -> Result<bool> {
    // Replaces whatever the file held; a caller that loaded the store earlier overwrites changes
    // made since then.
    current = store;
    return true;
  }));
  return {};
}

std::vector<Ref> list_refs(const fs::path& dir) {
  std::optional<Store> loaded = load_refs(dir);
  Store store = loaded.value_or(default_refs());
  // Without a file the defaults are already in `store`, so only a loaded store needs seeding here.
  if (!loaded || seed_builtins(store)) {
    // Seeded again from the file as it is under the lock, so that nothing another run wrote
    // meanwhile is lost; when that fails the list is still shown, seeded but not saved.
    auto seeded = change_refs(dir, default_refs(), [](Store& current, bool from_file) -> Result<bool> {
      // The default store has all its ids in "seeded", so seed_builtins gives false for it; the
      // second test is what gets a first list saved.
      return seed_builtins(current) || !from_file;
    });
    if (seeded) store = std::move(*seeded);
  }
  // The stored kind is not relied on, since a path may have become a folder or the file may have
  // been edited. The new kinds and the order below are only in the returned list.
  for (Ref& r : store.items) r.kind = ref_kind(r.url);
  // A group that is neither of the two, possible in a file edited by hand, goes last. The stable
  // sort keeps the file's order within a group.
  auto rank = [](const Ref& r) { return r.group == kMaterials ? 0 : r.group == kForms ? 1 : 2; };
  std::stable_sort(store.items.begin(), store.items.end(),
                   [&](const Ref& a, const Ref& b) { return rank(a) < rank(b); });
  return store.items;
}

namespace {

// The entry as put_ref stores it, or the message of its first fault; no id yet.
Result<Ref> checked_ref(std::string_view group, std::string_view name, std::string_view url,
                        std::string_view note) {
  std::string clean_name = truncate_chars(trim_unicode(name), 80);
  if (clean_name.empty()) return fail("이름을 적어 주세요");
  if (group != kMaterials && group != kForms) return fail("칸은 자료·양식 중 하나입니다");
  // Spaces go before the quotes, so a path pasted as "C:\a.hwp" with blanks around the quotes is
  // still recognised.
  std::string_view address = trim_unicode(url);
  while (!address.empty() && address.front() == '"') address.remove_prefix(1);
  while (!address.empty() && address.back() == '"') address.remove_suffix(1);
  std::string clean_url(address);
  if (!is_web_address(clean_url)) {
    // An empty address ends here as well, since no entry exists at an empty path.
    if (!exists_entry(fs::path(clean_url)))
      return fail("https:// 로 시작하는 주소나 이 PC 에 있는 파일·폴더 자리를 적어 주세요");
    if (is_executable_path(clean_url)) return fail("실행 파일은 적지 않습니다");
  }
  return Ref{"", std::string(group), clean_name, clean_url,
             truncate_chars(trim_unicode(note), 300), ref_kind(clean_url)};
}

}  // namespace

Result<Ref> put_ref(const fs::path& dir, const std::optional<std::string>& id,
                    std::string_view group, std::string_view name, std::string_view url,
                    std::string_view note) {
  Ref ref = TRY(checked_ref(group, name, url, note));
  // Starts a missing list empty, with nothing in "seeded"; the next list_refs adds the built-in
  // entries.
  TRY(change_refs(dir, Store{}, [&](Store& store, bool) -> Result<bool> {
    auto it = id ? std::find_if(store.items.begin(), store.items.end(),
                                [&](const Ref& r) { return r.id == *id; })
                 : store.items.end();
    if (it != store.items.end()) {
      // The entry keeps its id and its place in the list; all its other fields are replaced.
      ref.id = it->id;
      *it = ref;
    } else {
      ref.id = new_id(store);
      store.items.push_back(ref);
    }
    return true;
  }));
  return ref;
}

Result<bool> put_ref_unless_listed(const fs::path& dir, std::string_view group, std::string_view name,
                                   std::string_view url, std::string_view note) {
  Ref ref = TRY(checked_ref(group, name, url, note));
  bool added = false;
  TRY(change_refs(dir, default_refs(), [&](Store& store, bool from_file) -> Result<bool> {
    const bool listed = std::any_of(store.items.begin(), store.items.end(),
                                    [&](const Ref& r) { return r.url == ref.url; });
    // With no file yet, the address matched a built-in entry: the default list is saved although
    // nothing was added.
    if (listed) return !from_file;
    ref.id = new_id(store);
    store.items.push_back(ref);
    added = true;
    return true;
  }));
  return added;
}

Result<bool> remove_ref(const fs::path& dir, const std::string& id) {
  bool removed = false;
  TRY(change_refs(dir, default_refs(), [&](Store& store, bool) -> Result<bool> {
    auto it = std::find_if(store.items.begin(), store.items.end(),
                           [&](const Ref& r) { return r.id == id; });
    if (it == store.items.end()) return false;
    // Copied out first, because erase invalidates the iterator.
    fs::path file(it->url);
    store.items.erase(it);
    // Only the program's own copy of an uploaded form goes with its entry.
    std::error_code ec;
    // A file elsewhere on the PC loses only its entry. Inside the forms folder a link is removed
    // as a link and a folder is left alone; a failed removal does not keep the entry.
    if (file.has_parent_path() && same_path(forms_dir(dir), file.parent_path())) {
      auto st = fs::symlink_status(file, ec);
      if (!ec && fs::exists(st) && !fs::is_directory(st)) fs::remove(file, ec);
    }
    removed = true;
    return true;
  }));
  return removed;
}

Result<std::string> check_ref_openable(std::string_view url) {
  std::string address = trimmed(url);
  if (!is_web_address(address)) {
    std::error_code ec;
    auto st = fs::status(address, ec);
    if (ec || !fs::exists(st)) return fail("그 자리에 파일이 없습니다(옮겼거나 지웠을 수 있습니다)");
    // Asked again although checked_ref refuses such paths, because load_refs takes addresses from
    // the file without this test.
    if (is_executable_path(address)) return fail("실행 파일은 열지 않습니다");
  }
  return address;
}

Result<Ref> upload_ref_file(const fs::path& dir, const fs::path& source, std::string_view name,
                            std::string_view note) {
  std::error_code ec;
  auto st = fs::status(source, ec);
  if (source.empty() || ec || !fs::exists(st)) return fail("파일을 찾지 못했습니다");
  if (fs::is_directory(st)) return fail("파일을 골라 주세요");
  if (is_executable_path(source)) return fail("실행 파일은 올리지 않습니다");
  auto size = fs::file_size(source, ec);
  if (ec) return fail("파일을 찾지 못했습니다");
  if (size > kMaxRefUploadBytes)
    return fail("50MB 보다 큰 파일은 올리지 않습니다(구글 드라이브 링크를 적어 주세요)");

  fs::path forms = forms_dir(dir);
  fs::create_directories(forms, ec);
  if (ec) return fail(ec.message());
  std::string file_name = source.filename().string();
  if (file_name.empty() || file_name == "." || file_name == "..")
    return fail("파일 이름이 없습니다");
  auto [stem, ext] = split_name(file_name);
  // Uploads that were killed while their copy was made.
  remove_dead_leftovers(forms, [](std::string_view entry) -> std::optional<long> {
    // Other names give no process id, so finished forms are not taken for leftovers.
    if (!entry.starts_with(kUploadingName)) return std::nullopt;
    return temporary_run_pid(entry);
  });
  // Copied whole under a name of this call's own, then moved to the first free name in one
  // step: uploads of one name at once each keep their own file.
  const fs::path temp = unique_temp_path(forms / std::string(kUploadingName));
  fs::copy_file(source, temp, fs::copy_options::none, ec);
  if (ec) {
    // Saved first, because the removal below overwrites `ec`.
    const std::string cause = ec.message();
    fs::remove(temp, ec);
    return fail(fmt::format("베끼지 못했습니다: {}", cause));
  }
  const std::size_t limit = platform::max_name_bytes(forms);
  fs::path target;
  for (int n = 1;; ++n) {
    target = forms / free_name_candidate(stem, ext, n, limit);
    ec = platform::rename_no_replace(temp, target);
    // Only a taken name leads to the next number; success and any other error both end the loop.
    if (ec != std::errc::file_exists) break;
  }
  if (ec) {
    const std::string cause = ec.message();
    fs::remove(temp, ec);
    return fail(fmt::format("베끼지 못했습니다: {}", cause));
  }
  std::string shown = trimmed(name);
  // The source's stem, not the stored name: a copy saved as "report(2).hwp" is still shown as
  // "report".
  if (shown.empty()) shown = stem;
  return put_ref(dir, std::nullopt, kForms, shown, target.string(), note);
}

fs::path forms_dir(const fs::path& dir) { return dir / kForms; }

bool is_web_address(std::string_view text) {
  std::string lower = ascii_lower(trim_unicode(text));
  if (!lower.starts_with("http://") && !lower.starts_with("https://")) return false;
  if (lower.size() <= 10) return false;
  if (has_unicode_space(lower)) return false;
  return true;
}

bool is_executable_path(const fs::path& path) { return platform::is_launchable(path); }

std::string ref_kind(std::string_view url) {
  std::string lower = ascii_lower(trim_unicode(url));
  if (lower.starts_with("http://") || lower.starts_with("https://")) return web_kind(lower);
  std::error_code ec;
  // Asked before the extension, so a folder named "folder.pdf" is a folder. The path keeps its own
  // letter case here, since lower-casing could miss it on a case-sensitive file system.
  if (fs::is_directory(fs::path(std::string(trim_unicode(url))), ec)) return "폴더";
  std::string ext = extension_of(lower);
  if (ext == "hwpx" || ext == "hwp") return "한글";
  if (ext == "xlsx" || ext == "xls" || ext == "csv") return "엑셀";
  if (ext == "docx" || ext == "doc") return "워드";
  if (ext == "pptx" || ext == "ppt") return "파워포인트";
  if (ext == "pdf") return "PDF";
  if (ext == "jpeg" || ext == "jpg" || ext == "png" || ext == "gif") return "그림";
  return "파일";
}

}  // namespace vellumar::workspace

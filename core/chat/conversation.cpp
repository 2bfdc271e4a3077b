/*
 * Keeps each conversation as one JSON file named after its id. Saving masks secrets in a copy and
 * replaces the file; loading checks the whole text strictly and accepts it only if the id inside
 * matches the name. Listing takes a shorter path, a streaming reader that stops at "msgs", so it
 * depends on the writer putting the other members first. Paths made from an id go through the same
 * id check, whether for loading or saving.
 */
#include "core/chat/conversation.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <system_error>

#include <date/date.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/chat/mask_secrets.h"
#include "core/install/digest.h"
#include "core/workspace/agent_from_name.h"
#include "core/workspace/file_lock.h"
#include "core/workspace/json_bounds.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/text_utf8.h"
#include "platform/file_open.h"
#include "platform/local_time.h"
#include "platform/this_process.h"

namespace vellumar::chat {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ordered = nlohmann::ordered_json;

// For members that must be there: absent, null and non-text values all return false and leave the
// target untouched.
bool take_text(const json& obj, const char* key, std::string& into) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return false;
  into = it->get<std::string>();
  return true;
}

// Absent or null is none; a value of another type makes the file unreadable.
bool take_optional_text(const json& obj, const char* key, std::optional<std::string>& into) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  into = it->get<std::string>();
  return true;
}

// An absent list is an empty one, but null is refused. Items are appended as they are read, so
// after a false return the target may be half filled and must be thrown away, as read_msg does.
bool take_text_list(const json& obj, const char* key, std::vector<std::string>& into) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_array()) return false;
  for (const json& v : *it) {
    if (!v.is_string()) return false;
    into.push_back(v.get<std::string>());
  }
  return true;
}

std::optional<Msg> read_msg(const json& obj) {
  if (!obj.is_object()) return std::nullopt;
  Msg m;
  if (!take_text(obj, "role", m.role) || !take_text(obj, "text", m.text) ||
      !take_text(obj, "at", m.at) || !take_text_list(obj, "tools", m.tools) ||
      !take_text_list(obj, "denied", m.denied) || !take_optional_text(obj, "error", m.error))
    return std::nullopt;
  return m;
}

// A key given twice in any object makes the whole text unreadable.
std::optional<json> parse_without_duplicates(std::string_view text) {
  // Runs before the parser, so a text that is turned down here is never built into a document.
  if (!workspace::json_within_bounds(text)) return std::nullopt;
  // One key set per open object, the innermost last. {"a":{"id":1},"id":2} passes because the two
  // ids land in different sets; {"id":1,"id":2} does not. The parser itself would accept the
  // second and keep just one value.
  std::vector<std::set<std::string>> seen;
  bool duplicate = false;
  auto check = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) seen.emplace_back();
    else if (event == json::parse_event_t::object_end && !seen.empty()) seen.pop_back();
    else if (event == json::parse_event_t::key && !seen.empty() &&
             !seen.back().insert(parsed.get<std::string>()).second)
      duplicate = true;
    // False would drop the value from the document, so a duplicate only raises the flag and
    // parsing runs on.
    return true;
  };
  // The last argument turns exceptions off; a syntax error comes back as a discarded value
  // instead.
  json doc = json::parse(text, check, false);
  if (doc.is_discarded() || duplicate) return std::nullopt;
  return doc;
}

// How much of a file the list reads: the members before "msgs" are a few hundred bytes in every
// file this program writes, however long the conversation.
constexpr std::size_t kHeadBytes = 64 << 10;

bool read_prefix(const fs::path& file, std::size_t limit, std::string& bytes) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(platform::open_file(file, "rb"), &std::fclose);
  if (!f) return false;
  // Sized to the limit for fread, then shrunk to what arrived: a 900-byte file leaves 900 bytes. A
  // short count alone is no error, which is why ferror decides the result.
  bytes.resize(limit);
  bytes.resize(std::fread(bytes.data(), 1, limit, f.get()));
  return !std::ferror(f.get());
}

// Reads the top-level members of a conversation up to "msgs" (or the end of the object) and stops
// there, so that listing never reads the messages. A member given twice, a value of the wrong type
// or a text that breaks off before the members are complete leaves the head unreadable.
class HeadReader : public nlohmann::json_sax<json> {
 public:
  // The creation time is demanded though the entry does not carry it, because parse_conversation
  // refuses a file without it and the list should not offer one that cannot be loaded.
  std::optional<ConvListItem> item() const {
    if (!complete_ || broken_ || !id_ || !ai_ || !title_ || !created_ || !updated_) return std::nullopt;
    auto kind = workspace::agent_from_name(*ai_);
    if (!kind) return std::nullopt;
    return ConvListItem{*id_, *kind, *title_, *updated_};
  }

  // The only value passed with neither text nor the "other" flag, which is how scalar() tells a
  // null session from a number or boolean.
  bool null() override { return scalar(nullptr); }
  bool boolean(bool) override { return scalar(nullptr, true); }
  bool number_integer(number_integer_t) override { return scalar(nullptr, true); }
  bool number_unsigned(number_unsigned_t) override { return scalar(nullptr, true); }
  bool number_float(number_float_t, const string_t&) override { return scalar(nullptr, true); }
  bool string(string_t& val) override { return scalar(&val); }
  bool binary(binary_t&) override { return scalar(nullptr, true); }
  bool start_object(std::size_t) override { return open(); }
  bool start_array(std::size_t) override { return depth_ == 0 ? fail() : open(); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& val) override {
    // Keys inside nested values must not touch key_ or seen_; both describe the top-level object
    // alone.
    if (depth_ != 1) return true;
    if (!seen_.insert(val).second) return fail();
    key_ = val;
    // Stopping here is the normal end. If "msgs" comes before one of the five, reading goes on
    // through the messages, and the head is lost if the prefix runs out first.
    if (key_ == "msgs" && id_ && ai_ && title_ && created_ && updated_) {
      complete_ = true;
      return false;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return fail();
  }

 private:
  // The false return stops the parser; broken_ makes item() give nothing even if every member was
  // already read.
  bool fail() {
    broken_ = true;
    return false;
  }
  bool open() {
    // A head member must be text, so an object or array in its place is refused. Unknown members
    // may hold any value.
    if (depth_ == 1 && key_ != "msgs" && head_member()) return fail();
    ++depth_;
    return true;
  }
  // Returning to depth 0 means the top-level object has closed without an earlier stop, as in a
  // conversation with no "msgs". What follows the brace is not looked at.
  bool close() {
    if (--depth_ == 0) {
      complete_ = true;
      return false;
    }
    return true;
  }
  bool head_member() const {
    return key_ == "id" || key_ == "ai" || key_ == "title" || key_ == "created" ||
           key_ == "updated" || key_ == "session";
  }
  // A value at the top level is no conversation; one of the head's members must be text (the
  // session may be null).
  bool scalar(const std::string* text, bool other = false) {
    if (depth_ == 0) return fail();
    if (depth_ != 1 || !head_member()) return true;
    if (!text) return key_ == "session" && !other ? true : fail();
    if (key_ == "id") id_ = *text;
    else if (key_ == "ai") ai_ = *text;
    else if (key_ == "title") title_ = *text;
    else if (key_ == "created") created_ = *text;
    else if (key_ == "updated") updated_ = *text;
    return true;
  }

  // Zero outside the top-level object, 1 among its members; in {"msgs":[{ it has reached 3.
  int depth_ = 0;
  std::set<std::string> seen_;
  std::string key_;
  std::optional<std::string> id_, ai_, title_, created_, updated_;
  bool complete_ = false, broken_ = false;
};

// The list entry of a conversation file, from its head alone; none when the head does not read
// or names another conversation than the file's own name.
std::optional<ConvListItem> read_list_item(const fs::path& file) {
  std::string head;
  if (!read_prefix(file, kHeadBytes, head)) return std::nullopt;
  // The parser would skip the mark, and the list would then show a file that parse_conversation
  // refuses.
  if (head.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  HeadReader reader;
  (void)json::sax_parse(head.begin(), head.end(), &reader, json::input_format_t::json, false);
  // The parser's own result is ignored because it is also false after the intended stop at "msgs";
  // the reader's flags tell the two apart.
  auto item = reader.item();
  if (!item || !is_safe_id(item->id) || file.filename() != fs::path(item->id + ".json"))
    return std::nullopt;
  return item;
}

// Starts as an explicit array so that an empty list is written as [] and not null, which
// take_text_list would refuse.
ordered text_list(const std::vector<std::string>& items) {
  ordered a = ordered::array();
  for (const auto& s : items) a.push_back(s);
  return a;
}

ordered optional_text(const std::optional<std::string>& s) {
  return s ? ordered(*s) : ordered(nullptr);
}

}  // namespace

// Ids become file names, so only ASCII letters, digits, '-' and '_' pass: no separator, dot or
// drive colon can lead out of the folder. The length of 8 to 100 is in bytes.
bool is_safe_id(std::string_view text) {
  if (text.size() < 8 || text.size() > 100) return false;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The order matters: front() needs a non-empty text, which the minimum length has already ensured.
// "-abcdefg" passes is_safe_id but not this.
bool is_safe_session_id(std::string_view text) { return is_safe_id(text) && text.front() != '-'; }

fs::path conversations_dir(const workspace::KnownDirs& dirs) {
  return dirs.roaming / "VELLUMAR" / "대화";
}

std::optional<fs::path> conversation_path(const workspace::KnownDirs& dirs, std::string_view id) {
  if (!is_safe_id(id)) return std::nullopt;
  return conversations_dir(dirs) / (std::string(id) + ".json");
}

std::optional<Conv> parse_conversation(std::string_view text) {
  // The reader would skip a byte-order mark; this program never writes one, so such a file is
  // not one of ours.
  if (text.starts_with("\xEF\xBB\xBF") || !workspace::is_valid_utf8(text)) return std::nullopt;
  auto doc = parse_without_duplicates(text);
  if (!doc || !doc->is_object()) return std::nullopt;
  Conv c;
  std::string ai;
  if (!take_text(*doc, "id", c.id) || !take_text(*doc, "ai", ai) ||
      !take_text(*doc, "title", c.title) || !take_text(*doc, "created", c.created) ||
      !take_text(*doc, "updated", c.updated) || !take_optional_text(*doc, "session", c.session))
    return std::nullopt;
  auto kind = workspace::agent_from_name(ai);
  if (!kind) return std::nullopt;
  c.ai = *kind;
  auto msgs = doc->find("msgs");
  // No "msgs" means an empty conversation. One unreadable message refuses the whole file; skipping
  // it would lose it for good at the next save.
  if (msgs != doc->end()) {
    if (!msgs->is_array()) return std::nullopt;
    for (const json& m : *msgs) {
      auto msg = read_msg(m);
      if (!msg) return std::nullopt;
      c.msgs.push_back(std::move(*msg));
    }
  }
  return c;
}

std::string conversation_json(const Conv& conv) {
  // The ordered type writes members as they are inserted. Keep "msgs" last: HeadReader sees only
  // the first kHeadBytes and needs the others before it.
  ordered o;
  o["id"] = conv.id;
  o["ai"] = std::string(workspace::agent_word(conv.ai));
  o["session"] = optional_text(conv.session);
  o["title"] = conv.title;
  o["created"] = conv.created;
  o["updated"] = conv.updated;
  ordered msgs = ordered::array();
  for (const Msg& m : conv.msgs) {
    ordered mo;
    mo["role"] = m.role;
    mo["text"] = m.text;
    mo["tools"] = text_list(m.tools);
    mo["denied"] = text_list(m.denied);
    mo["error"] = optional_text(m.error);
    mo["at"] = m.at;
    msgs.push_back(std::move(mo));
  }
  o["msgs"] = std::move(msgs);
  // Invalid UTF-8 is replaced with U+FFFD instead of throwing, so the file still passes the UTF-8
  // check on loading.
  return o.dump(2, ' ', false, json::error_handler_t::replace);
}

std::optional<Conv> load_conversation(const workspace::KnownDirs& dirs, std::string_view id) {
  auto path = conversation_path(dirs, id);
  std::string bytes;
  if (!path || !workspace::read_whole_file(*path, bytes)) return std::nullopt;
  auto conv = parse_conversation(bytes);
  // The file's name is the conversation's identity: one whose content names another would be
  // saved over that other one.
  if (!conv || conv->id != id) return std::nullopt;
  return conv;
}

// Three outcomes: the conversation; none, when there is no file or a damaged one was moved away;
// or an error, when the id is bad or the move failed. The error must stop the caller, since a
// later save would replace the unreadable file.
Result<std::optional<Conv>> load_conversation_to_continue(const workspace::KnownDirs& dirs,
                                                          std::string_view id) {
  auto path = conversation_path(dirs, id);
  if (!path) return fail("대화 번호가 이상합니다");
  std::string bytes;
  if (workspace::read_whole_file(*path, bytes))
    if (auto conv = parse_conversation(bytes); conv && conv->id == id) return conv;
  std::error_code ec;
  // Does not follow links, so a dangling link still counts as present. Only a definite not_found
  // ends here; a status that cannot be read goes on to the move.
  if (fs::symlink_status(*path, ec).type() == fs::file_type::not_found) return std::nullopt;
  if (auto kept = workspace::set_aside_damaged(*path); !kept)
    return fail("읽을 수 없는 대화 파일을 옮겨 두지 못했습니다: " + kept.error());
  return std::nullopt;
}

std::vector<ConvListItem> list_conversations(const workspace::KnownDirs& dirs) {
  std::vector<ConvListItem> items;
  std::error_code ec;
  // A missing folder sets ec and gives an empty list. Entries come in directory order, unsorted.
  fs::directory_iterator it(conversations_dir(dirs), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    // Kept apart from ec so that one entry whose type cannot be read is skipped without ending the
    // loop.
    std::error_code type_ec;
    // Anything but a regular file (a folder, a pipe that would never end) is no conversation.
    if (p.extension() != ".json" || !it->is_regular_file(type_ec)) continue;
    if (auto item = read_list_item(p)) items.push_back(std::move(*item));
  }
  return items;
}

Result<void> save_conversation(const workspace::KnownDirs& dirs, const Conv& conv) {
  auto path = conversation_path(dirs, conv.id);
  if (!path) return fail("대화 번호가 이상합니다");
  // Masking works on a copy, so the caller's conversation keeps its original text and only the
  // file is masked.
  Conv copy = conv;
  copy.title = mask_secrets(copy.title);
  for (Msg& m : copy.msgs) {
    m.text = mask_secrets(m.text);
    for (auto& t : m.tools) t = mask_secrets(t);
    for (auto& d : m.denied) d = mask_secrets(d);
    if (m.error) m.error = mask_secrets(*m.error);
  }
  std::error_code ec;
  // A folder that already exists is not an error.
  fs::create_directories(path->parent_path(), ec);
  if (ec) return fail(ec.message());
  return workspace::replace_file_locked(*path, conversation_json(copy));
}

// Nothing is written until save_conversation. The update time is copied, not read again, so both
// agree even when the minute turns in between.
Conv new_conversation(workspace::AgentKind ai) {
  Conv c;
  c.id = new_conversation_id();
  c.ai = ai;
  c.created = local_now_minutes();
  c.updated = c.created;
  return c;
}

std::string new_conversation_id() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  if (nanos < 0) nanos = 0;
  std::string hex = install::sha256_hex(fmt::format("{}-{}", nanos, platform::this_process_id()));
  // Laid out 8-4-4-4-12 like a UUID. The fixed '4' and 'a' stand in for hash digits 12 and 16,
  // which is why the offsets jump to 13 and 17. The 36 characters pass is_safe_id.
  return fmt::format("{}-{}-4{}-a{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(13, 3),
                     hex.substr(17, 3), hex.substr(20, 12));
}

// Joins the words with single spaces, then cuts: "  Hello \n world " becomes "Hello world". Text
// of nothing but spaces gives an empty title.
std::string conversation_title(std::string_view text) {
  std::string joined;
  std::size_t pos = 0, word_start = 0;
  bool in_word = false;
  auto flush = [&](std::size_t end) {
    if (!joined.empty()) joined.push_back(' ');
    joined.append(text.substr(word_start, end - word_start));
  };
  while (pos < text.size()) {
    // utf8_next moves pos past the character, so its start is saved first; a word ends where the
    // space begins.
    std::size_t at = pos;
    bool space = workspace::is_unicode_space(workspace::utf8_next(text, pos));
    if (space && in_word) flush(at);
    if (!space && !in_word) word_start = at;
    in_word = !space;
  }
  // A word that runs to the end of the text has no space after it to flush it.
  if (in_word) flush(text.size());
  std::string title = workspace::truncate_chars(joined, 40);
  // A shorter result means something was cut: 41 letters become 40 and the ellipsis.
  if (title.size() < joined.size()) title += "…";
  return title;
}

std::string local_now_minutes() {
  auto now = std::chrono::system_clock::now();
  // The offset is added before rounding and the sum is printed as if it were UTC, giving local
  // time: 12:34:56 at nine hours ahead prints 21:34.
  auto local = date::floor<std::chrono::minutes>(now + platform::utc_offset(now));
  return date::format("%Y-%m-%d %H:%M", local);
}

}  // namespace vellumar::chat

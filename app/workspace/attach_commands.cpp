#include "app/workspace/attach_commands.h"

#include <chrono>

#include <date/date.h>

#include "app/shell/body_helpers.h"
#include "app/shell/records_json.h"
#include "app/workspace/workspace_daily.h"
#include "core/chat/conversation.h"
#include "core/school/academic.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/leftovers.h"
#include "core/workspace/refs.h"
#include "core/workspace/system_error_text.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/utf8.h"
#include "platform/file_names.h"
#include "platform/rename.h"

namespace vellumar::app {
namespace ws = workspace;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPasteText = 41944064;
constexpr std::size_t kMaxPasteBytes = 31457280;
constexpr std::string_view kTooBig = "30MB 를 넘습니다. [첨부] 로 골라 주세요";
constexpr std::size_t kMaxKeptOutputs = 50;
constexpr std::size_t kMaxPasteNameChars = 80;
// The temporary name of a paste being written.
constexpr std::string_view kPastingName = "붙이는 중";

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

Result<Json> optional_path(const Result<std::optional<fs::path>>& picked) {
  if (!picked) return fail(picked.error());
  if (!*picked) return Json(nullptr);
  return path_json(**picked);
}

platform::PickOptions options_for(std::string title, CommandContext& ctx) {
  platform::PickOptions o;
  o.title = std::move(title);
  o.owner = ctx.window();
  return o;
}

bool name_char_dropped(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  return std::u32string_view(U"\"*/:<>?\\|").find(c) != std::u32string_view::npos;
}

// Without white space and full stops at either end, however they alternate (". . ." leaves
// nothing).
std::string_view trim_name_ends(std::string_view s) {
  for (std::string_view before; before != s;) {
    before = s;
    s = ws::trim_unicode(s);
    while (!s.empty() && s.front() == '.') s.remove_prefix(1);
    while (!s.empty() && s.back() == '.') s.remove_suffix(1);
  }
  return s;
}

// The name cut, at whole characters, so that "{prefix} {name}" fits in `limit` bytes. A short
// extension stays, so that the file still opens with its program.
std::string fit_name(std::string_view prefix, std::string_view name, std::size_t limit) {
  const std::size_t room = limit > prefix.size() + 1 ? limit - prefix.size() - 1 : 0;
  if (name.size() <= room) return std::string(name);
  const std::size_t dot = name.rfind('.');
  std::string_view ext = dot != std::string_view::npos && dot > 0 ? name.substr(dot) : "";
  if (ext.size() * 2 > room) ext = {};
  const std::string stem = ws::truncate_bytes(name.substr(0, name.size() - ext.size()), room - ext.size());
  const std::string_view kept = trim_name_ends(stem);
  if (kept.empty()) return std::string(trim_name_ends(ws::truncate_bytes(name, room)));
  return std::string(kept) + std::string(ext);
}

std::string local_stamp() {
  auto now = school::local_now();
  return date::format("%Y%m%d-%H%M%S", date::local_seconds(now.time_since_epoch()));
}

}  // namespace

Pickers& pickers() {
  static Pickers p{platform::pick_file, platform::pick_files, platform::pick_folder};
  return p;
}

Result<std::string> decode_paste_base64(std::string_view text) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
    int v = base64_value(c);
    if (v < 0) return fail("붙인 내용을 읽지 못했습니다(base64 가 아님)");
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

std::string clean_paste_name(std::string_view name) {
  std::string kept;
  for (std::size_t pos = 0; pos < name.size();) {
    std::size_t start = pos;
    char32_t c = ws::utf8_next(name, pos);
    if (!name_char_dropped(c)) kept.append(name.substr(start, pos - start));
  }
  const std::string_view trimmed = trim_name_ends(kept);
  std::string cleaned = ws::truncate_chars(trimmed, kMaxPasteNameChars);
  if (cleaned.size() < trimmed.size()) {
    // Too long: the name is shortened before its extension, so that it still opens with its
    // program ("긴 이름.hwpx" never becomes "긴 이.h").
    const std::size_t dot = trimmed.rfind('.');
    const std::string_view ext = dot != std::string_view::npos && dot > 0 ? trimmed.substr(dot) : "";
    const std::size_t ext_chars = ws::utf8_length(ext);
    if (ext_chars > 1 && ext_chars * 2 <= kMaxPasteNameChars) {
      const std::string stem(trim_name_ends(
          ws::truncate_chars(trimmed.substr(0, dot), kMaxPasteNameChars - ext_chars)));
      if (!stem.empty()) cleaned = stem + std::string(ext);
    }
  }
  if (cleaned.empty()) return "붙인 파일";
  return cleaned;
}

Result<Json> pick_attach_files(const Json&, CommandContext& ctx) {
  auto picked = pickers().files(options_for("AI 에게 붙일 파일 고르기 (여러 개 골라도 됩니다)", ctx));
  if (!picked) return fail(picked.error());
  Json out = Json::array();
  for (const fs::path& p : *picked) out.push_back(TRY(path_json(p)));
  return out;
}

Result<Json> pick_attach_folder(const Json&, CommandContext& ctx) {
  return optional_path(pickers().folder(options_for("AI 에게 붙일 폴더 고르기", ctx)));
}

Result<Json> pick_any_file(const Json&, CommandContext& ctx) {
  return optional_path(pickers().file(options_for("AI 에게 붙일 파일 고르기", ctx)));
}

Result<Json> chat_save_paste(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"name", ArgType::Text}, {"data", ArgType::Text}};
  TRY(check_args("chat_save_paste", keys, args));
  ws::KnownDirs dirs = TRY(require_user_dirs());
  const std::string& data = args["data"].get_ref<const std::string&>();
  if (data.size() > kMaxPasteText) return fail(std::string(kTooBig));
  std::string_view payload = data;
  if (auto at = payload.find(";base64,"); at != std::string_view::npos)
    payload.remove_prefix(at + 8);
  std::string bytes = TRY(decode_paste_base64(payload));
  if (bytes.empty()) return fail("붙인 내용이 비어 있습니다");
  if (bytes.size() > kMaxPasteBytes) return fail(std::string(kTooBig));
  fs::path folder = chat::conversations_dir(dirs) / "붙인 파일";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(ws::system_error_text(ec));
  const std::string name = clean_paste_name(args["name"].get_ref<const std::string&>());
  // Pastes that were killed while their bytes were written.
  ws::remove_dead_leftovers(folder, [](std::string_view entry) -> std::optional<long> {
    if (!entry.starts_with(kPastingName)) return std::nullopt;
    return ws::temporary_run_pid(entry);
  });
  // Written whole under a name of this call's own, then moved to the first free name in one
  // step: pastes of one name at once each keep their own file.
  const fs::path temp = ws::unique_temp_path(folder / std::string(kPastingName));
  if (auto written = ws::write_file_bytes(temp, bytes); !written) {
    fs::remove(temp, ec);
    return fail(written.error());
  }
  const std::string stamp = local_stamp();
  const std::size_t limit = platform::max_name_bytes(folder);
  const auto target_for = [&](const std::string& prefix) {
    return folder / (prefix + " " + fit_name(prefix, name, limit));
  };
  fs::path target = target_for(stamp);
  for (int n = 2;; ++n) {
    const std::error_code moved = platform::rename_no_replace(temp, target);
    if (!moved) return path_json(target);
    if (moved != std::errc::file_exists) {
      fs::remove(temp, ec);
      return fail(ws::system_error_text(moved));
    }
    target = target_for(stamp + "-" + std::to_string(n));
  }
}

Result<Json> outputs_keep(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"conv", ArgType::Text}, {"paths", ArgType::TextList}};
  TRY(check_args("outputs_keep", keys, args));
  const std::string& conv = args["conv"].get_ref<const std::string&>();
  bool ok = !conv.empty();
  for (char c : conv)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
      ok = false;
  if (!ok) return fail("대화 번호가 이상합니다");
  ws::KnownDirs dirs = TRY(require_user_dirs());
  fs::path folder = chat::conversations_dir(dirs) / conv / "산출물";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(ws::system_error_text(ec));
  std::size_t copied = 0, seen = 0;
  for (const Json& entry : args["paths"]) {
    if (seen++ == kMaxKeptOutputs) break;
    const std::string& text = entry.get_ref<const std::string&>();
    auto checked = ws::check_ref_openable(text);
    if (!checked) continue;
    fs::path source(*checked);
    if (!fs::exists(source, ec) || !source.has_filename() || ws::is_web_address(*checked)) continue;
    if (fs::copy_file(source, folder / source.filename(), fs::copy_options::overwrite_existing, ec))
      ++copied;
  }
  return Json(copied);
}

CommandTable attach_commands() {
  return {{"pick_attach_files", CommandMode::Blocking, pick_attach_files},
          {"pick_attach_folder", CommandMode::Blocking, pick_attach_folder},
          {"pick_any_file", CommandMode::Blocking, pick_any_file},
          {"chat_save_paste", CommandMode::Blocking, chat_save_paste},
          {"outputs_keep", CommandMode::Task, outputs_keep}};
}

}  // namespace vellumar::app

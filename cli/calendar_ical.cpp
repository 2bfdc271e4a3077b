#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/calendar_commands.h"
#include "core/school/ical_subscriptions.h"
#include "core/workspace/bounded_read.h"
#include "core/workspace/settings.h"
#include "core/workspace/utf8.h"
#include "core/workspace/vault.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::cli {

namespace fs = std::filesystem;

namespace {

// An address, with room to spare; what passes this is no address and is not held.
constexpr std::size_t kMaxAddressInput = 64 * 1024;

// Standard input to its end; bytes that are not UTF-8 give nothing, so that ical_add refuses.
Result<std::string> read_input_text() {
  std::string bytes = TRY(workspace::read_stream_bounded(stdin, kMaxAddressInput));
  return workspace::is_valid_utf8(bytes) ? bytes : std::string();
}

std::string row_text(const std::string& row_json) {
  auto row = workspace::parse_json_bounded(row_json);
  auto text_of = [&](const char* key) {
    auto it = row.is_object() ? row.find(key) : row.end();
    return row.is_object() && it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  bool ok = row.is_object() && row.contains("ok") && row["ok"].is_boolean() && row["ok"].get<bool>();
  if (!ok) return fmt::format("{} {}", text_of("name"), text_of("error"));
  std::string note = text_of("note");
  return note.empty() ? fmt::format("{} 됨", text_of("name")) : fmt::format("{} 됨({})", text_of("name"), note);
}

}  // namespace

CommandReply calendar_list(const CliArgs&, const workspace::KnownDirs& dirs, const fs::path&) {
  return reply_ok(fmt::format("캘린더: {}", fmt::join(workspace::calendar_names(dirs.roaming), ", ")));
}

CommandReply calendar_add(const CliArgs& args, const workspace::KnownDirs& dirs, const fs::path&) {
  if (args.words.size() < 3) return reply_fail("calendar add <이름> — 주소는 표준 입력으로");
  const std::string& name = args.words[2];
  auto address = read_input_text();
  if (!address) return reply_fail(address.error());
  if (auto added = school::ical_add(dirs.roaming, name, *address); !added)
    return reply_fail(added.error());
  return reply_ok(fmt::format("{}: 주소를 보관소에 넣었습니다", name));
}

CommandReply calendar_remove(const CliArgs& args, const workspace::KnownDirs& dirs, const fs::path&) {
  std::string name = args.words.size() > 2 ? args.words[2] : "";
  // No subscription has an empty name (ical_add refuses one), so there is nothing to delete.
  if (!name.empty())
    if (auto gone = workspace::vault_delete("ical/" + name); !gone) return reply_fail(gone.error());
  if (auto put = school::ical_unlist(dirs.roaming, name); !put) return reply_fail(put.error());
  return reply_ok("지웠습니다");
}

CommandReply calendar_refresh(const CliArgs&, const workspace::KnownDirs& dirs, const fs::path& data) {
  school::Cache cache = school::ical_refresh(dirs.roaming, data, true);
  std::vector<std::string> rows;
  for (const auto& row : cache.calendars) rows.push_back(row_text(row));
  return reply_ok(fmt::format("일정 {}건 · {}", cache.events.size(), fmt::join(rows, ", ")));
}

}  // namespace vellumar::cli

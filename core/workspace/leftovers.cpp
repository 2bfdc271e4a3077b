#include "core/workspace/leftovers.h"

#include <charconv>
#include <string>
#include <system_error>

#include "platform/file_lock.h"
#include "platform/pid_alive.h"
#include "platform/this_process.h"

namespace vellumar::workspace {
namespace fs = std::filesystem;

namespace {

std::optional<long> digits_value(std::string_view s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  long value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

void remove_own_leftover(const fs::path& entry) {
  std::error_code type_ec;
  const auto type = fs::symlink_status(entry, type_ec).type();
  if (type_ec || !platform::owned_by_current_user(entry)) return;
  std::error_code ignored;
  if (type == fs::file_type::regular) fs::remove(entry, ignored);
  else if (type == fs::file_type::directory) fs::remove_all(entry, ignored);
}

std::optional<long> temporary_run_pid(std::string_view name, std::string_view kind) {
  const auto at = name.rfind(kind);
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  std::string_view rest = name.substr(at + kind.size());
  if (!rest.starts_with('-')) return std::nullopt;
  rest.remove_prefix(1);
  const auto dash = rest.find('-');
  if (dash == std::string_view::npos || !digits_value(rest.substr(dash + 1))) return std::nullopt;
  return digits_value(rest.substr(0, dash));
}

void remove_dead_leftovers(const fs::path& folder,
                           const std::function<std::optional<long>(std::string_view name)>& run_pid) {
  const long self = platform::this_process_id();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& entry = it->path();
    const auto pid = run_pid(entry.filename().string());
    if (pid && *pid != self && !platform::pid_alive(*pid)) remove_own_leftover(entry);
  }
}

}  // namespace vellumar::workspace

#include "core/workspace/file_lock.h"

#include <chrono>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "core/workspace/file_replace.h"
#include "core/workspace/leftovers.h"

namespace vellumar::workspace {
namespace fs = std::filesystem;

namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(25);
constexpr auto kGiveUpAfter = std::chrono::seconds(10);

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "<digits>-<digits>"
bool pid_and_counter(std::string_view s) {
  const auto dash = s.find('-');
  return dash != std::string_view::npos && all_digits(s.substr(0, dash)) &&
         all_digits(s.substr(dash + 1));
}

// What follows the guarded name in the name of one of our temporaries.
bool temporary_suffix(std::string_view rest) {
  if (rest.starts_with(".tmp-vellumar")) {
    rest.remove_prefix(13);
    return rest.empty() || (rest.starts_with('-') && all_digits(rest.substr(1)));
  }
  if (rest.starts_with(".tmp-")) return pid_and_counter(rest.substr(5));
  if (rest.starts_with(".new-")) return pid_and_counter(rest.substr(5));
  return rest.starts_with('.') && rest.ends_with(".tmp") && rest.size() > 5 &&
         all_digits(rest.substr(1, rest.size() - 5));
}

}  // namespace

fs::path lock_path_of(const fs::path& file, std::string_view suffix) {
  fs::path lock = file;
  lock += std::string(suffix);
  return lock;
}

std::string lock_busy_text(const fs::path& file) {
  return fmt::format("「{}」 파일을 다른 작업이 쓰고 있습니다. 잠시 후 다시 시도하세요.",
                     file.filename().string());
}

Result<FileLock> lock_file(const fs::path& file, const LockRules& rules) {
  const fs::path lock = lock_path_of(file, rules.suffix);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto taken = platform::try_lock_file(lock);
    if (!taken) return fail(std::move(taken).error());
    if (*taken) {
      remove_left_temporaries(file);
      return std::move(**taken);
    }
    if (std::chrono::steady_clock::now() - start > kGiveUpAfter)
      return fail(rules.busy.empty() ? lock_busy_text(file) : rules.busy);
    std::this_thread::sleep_for(kRetryPause);
  }
}

Result<void> replace_file_locked(const fs::path& file, std::string_view bytes) {
  return with_file_lock(file, [&] { return replace_file(file, bytes); });
}

void remove_left_temporaries(const fs::path& file) {
  const std::string name = file.filename().string();
  std::error_code ec;
  fs::directory_iterator it(file.has_parent_path() ? file.parent_path() : fs::path("."), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& entry = it->path();
    const std::string entry_name = entry.filename().string();
    if (!entry_name.starts_with(name) || !temporary_suffix(std::string_view(entry_name).substr(name.size())))
      continue;
    remove_own_leftover(entry);
  }
}

}  // namespace vellumar::workspace

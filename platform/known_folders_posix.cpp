#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/env.h"
#include "platform/known_folders.h"

namespace vellumar::platform {
namespace fs = std::filesystem;

static bool windows_layout() { return get_env("USERPROFILE").has_value(); }

std::optional<fs::path> user_profile_dir() {
  if (auto p = get_env("USERPROFILE")) return fs::path(*p);
  if (auto h = get_env("HOME"); h && !h->empty()) return fs::path(*h);
  return std::nullopt;
}

static std::optional<fs::path> xdg(const char* var, const char* under_home) {
  if (auto v = get_env(var); v && !v->empty()) return fs::path(*v);
  if (auto h = get_env("HOME"); h && !h->empty()) return fs::path(*h) / under_home;
  return std::nullopt;
}

std::optional<fs::path> roaming_dir() {
  if (auto p = get_env("APPDATA")) return fs::path(*p);
  if (windows_layout()) return std::nullopt;
  return xdg("XDG_CONFIG_HOME", ".config");
}

std::optional<fs::path> local_dir() {
  if (auto p = get_env("LOCALAPPDATA")) return fs::path(*p);
  if (windows_layout()) return std::nullopt;
  return xdg("XDG_DATA_HOME", ".local/share");
}

std::string_view home_variable() { return windows_layout() ? "USERPROFILE" : "HOME"; }

namespace {

// The desktop writes a few lines; anything far larger is not its file.
constexpr std::size_t kUserDirsLimit = 64 * 1024;

// The whole file when it is a regular file within the bound. Opened without blocking, so that a
// pipe put in its place cannot hang the caller.
std::optional<std::string> read_small_file(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buf[4096];
  while (ok) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > kUserDirsLimit) ok = false;
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return text;
}

bool same_folder(const fs::path& a, const fs::path& b) {
  auto bare = [](const fs::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.ends_with('/')) s.pop_back();
    return s;
  };
  return bare(a) == bare(b);
}

std::string_view xdg_key(UserFolder which) {
  switch (which) {
    case UserFolder::documents: return "XDG_DOCUMENTS_DIR";
    case UserFolder::downloads: return "XDG_DOWNLOAD_DIR";
    case UserFolder::desktop: break;
  }
  return "XDG_DESKTOP_DIR";
}

// One line `KEY="$HOME/name"` or `KEY="/absolute"` of the user-dirs file (shell quoting with
// backslash escapes); none for any other line.
std::optional<fs::path> user_dirs_value(std::string_view line, std::string_view key, const fs::path& home) {
  auto skip_blanks = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skip_blanks();
  if (!line.starts_with(key)) return std::nullopt;
  line.remove_prefix(key.size());
  skip_blanks();
  if (!line.starts_with('=')) return std::nullopt;
  line.remove_prefix(1);
  skip_blanks();
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);
  bool under_home = false;
  if (line.starts_with("$HOME")) {
    under_home = true;
    line.remove_prefix(5);
    if (line.starts_with('/')) line.remove_prefix(1);
    else if (!line.starts_with('"')) return std::nullopt;
  } else if (!line.starts_with('/')) {
    return std::nullopt;
  }
  std::string value;
  bool closed = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == '\\' && i + 1 < line.size()) c = line[++i];
    value += c;
  }
  if (!closed) return std::nullopt;
  while (value.size() > 1 && value.ends_with('/')) value.pop_back();
  if (!under_home) return fs::path(value);
  if (value.empty()) return home;
  return home / value;
}

}  // namespace

fs::path user_folder(UserFolder which, const fs::path& home) {
  static constexpr std::string_view kWindowsNames[] = {"Desktop", "Documents", "Downloads"};
  const fs::path fallback = home / std::string(kWindowsNames[static_cast<int>(which)]);
  if (windows_layout()) return fallback;
  // A stand-in home (a console `--profile`) is not the session's: its folders are the plain ones.
  auto session_home = get_env("HOME");
  if (!session_home || session_home->empty() || !same_folder(*session_home, home)) return fallback;
  auto config = roaming_dir();
  if (!config) return fallback;
  auto text = read_small_file(*config / "user-dirs.dirs");
  if (!text) return fallback;
  // The last line for the key wins, as the shell that sources the file would have it.
  std::optional<fs::path> found;
  std::string_view rest = *text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (auto value = user_dirs_value(line, xdg_key(which), home)) found = std::move(value);
  }
  return found.value_or(fallback);
}

}  // namespace vellumar::platform

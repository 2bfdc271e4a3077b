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

}  // namespace vellumar::platform

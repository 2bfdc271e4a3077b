#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "platform/launchable.h"

namespace vellumar::platform {
namespace fs = std::filesystem;

namespace {

// Names the desktop runs or hands to an interpreter here: shell scripts, launcher entries and
// self-running bundles.
constexpr std::array<std::string_view, 11> kPosixLaunchers = {
    "sh", "bash", "zsh", "ksh", "csh", "tcsh", "fish", "desktop", "kdelnk", "appimage", "run"};

// The desktop's opener goes by the content as well as by the name (the shared MIME database's
// magic): what it takes for a launcher entry, a program or a script is launchable whatever the
// file is called.
bool starts_like_a_program(const fs::path& path) {
  // Non-blocking, so that a file swapped for a pipe after the check cannot hang the caller.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  char buf[64] = {};
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (n <= 0) return false;
  const std::string_view head(buf, static_cast<std::size_t>(n));
  // A script line or an ELF program.
  if (head.starts_with("#!") || head.starts_with("\x7f" "ELF")) return true;
  // A launcher entry: its group header within the first bytes, or the older entries' first lines.
  for (std::string_view mark : {"[Desktop Action", "[KDE Desktop Entry]", "# Config File", "# KDE Config File"})
    if (head.starts_with(mark)) return true;
  constexpr std::string_view kEntry = "[Desktop Entry]";
  const std::size_t at = head.find(kEntry);
  return at != std::string_view::npos && at <= 32;
}

}  // namespace

bool is_launch_extension(std::string_view lower_extension) {
  if (lower_extension.empty()) return false;
  auto windows = windows_launch_extensions();
  return std::find(windows.begin(), windows.end(), lower_extension) != windows.end() ||
         std::find(kPosixLaunchers.begin(), kPosixLaunchers.end(), lower_extension) !=
             kPosixLaunchers.end();
}

bool is_launchable(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!ec && fs::is_directory(st)) return false;
  // The opener judges a link by the name it is given and by what it leads to.
  if (is_launch_extension(launch_extension(path))) return true;
  if (ec || !fs::is_regular_file(st)) return false;
  if (fs::path target = fs::canonical(path, ec); !ec && is_launch_extension(launch_extension(target)))
    return true;
  constexpr auto kAnyExecute = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  if ((st.permissions() & kAnyExecute) != fs::perms::none) return true;
  return starts_like_a_program(path);
}

}  // namespace vellumar::platform

#pragma once
// The signed-in user's folders and the program's data folder. Callers resolve them anew each
// time; nothing here keeps state.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellumar::workspace {

struct KnownDirs {
  std::filesystem::path home;
  std::filesystem::path roaming;
  std::filesystem::path local;
};

// The roaming and local folders that stand under a home folder when no variable names them.
KnownDirs known_dirs_under(const std::filesystem::path& home);

// None when the user's home folder is unknown.
std::optional<KnownDirs> known_dirs();

// What a command says when `known_dirs` gives none: "사용자 폴더(<variable>)를 알 수 없습니다" with
// the variable that is missing on this system (USERPROFILE on Windows, HOME in a POSIX session).
std::string no_user_dirs_message();

// The data folder, created if missing; never fails (creation errors surface at the caller's
// first write).
std::filesystem::path data_dir();

// Copies the older data folder's missing ".json" files (never the settings or sign-in files)
// and gives the names copied, in listing order.
std::vector<std::string> copy_legacy_data(const std::filesystem::path& from,
                                          const std::filesystem::path& to);

// The older installs' data folders, in the order that scans use.
std::vector<std::filesystem::path> legacy_data_dirs(const std::filesystem::path& home,
                                                    const std::filesystem::path& local);

// Component-wise equality; "." parts and repeated separators make no difference.
bool same_path(const std::optional<std::filesystem::path>& a, const std::filesystem::path& b);

// True when `p` is `base` or lies below it, compared component by component like same_path.
bool path_inside(const std::filesystem::path& p, const std::filesystem::path& base);

}  // namespace vellumar::workspace

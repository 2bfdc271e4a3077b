#include "core/registry/kit_files.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "core/workspace/file_replace.h"
#include "core/workspace/leftovers.h"
#include "platform/rename.h"

namespace vellumar::registry {
namespace fs = std::filesystem;

static void walk(const fs::path& root, const fs::path& rel, std::vector<fs::path>& out) {
  std::error_code ec;
  fs::directory_iterator it(root / rel, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const fs::directory_entry& entry = *it;
    fs::path child = rel / entry.path().filename();
    std::error_code kind_ec;
    if (!entry.is_symlink(kind_ec) && entry.is_directory(kind_ec)) {
      walk(root, child, out);
    } else {
      out.push_back(child);
    }
  }
}

std::vector<fs::path> list_files_sorted(const fs::path& folder) {
  std::vector<fs::path> files;
  walk(folder, fs::path(), files);
  // fs::path ordering compares component by component.
  std::sort(files.begin(), files.end());
  return files;
}

Result<std::string> read_bytes(const fs::path& path) { return workspace::read_file_bytes(path); }

Result<void> write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    int err = errno;
    return fail(std::error_code(err ? err : EIO, std::generic_category()).message());
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return fail(std::make_error_code(std::errc::io_error).message());
  return {};
}

Result<void> write_whole(const fs::path& path, std::string_view bytes) {
  return workspace::replace_file(path, bytes);
}

Result<bool> add_whole(const fs::path& path, std::string_view bytes) {
  const fs::path tmp = workspace::unique_temp_path(path);
  std::error_code ignored;
  if (auto written = workspace::write_file_bytes(tmp, bytes); !written) {
    fs::remove(tmp, ignored);
    return fail(written.error());
  }
  const std::error_code ec = platform::rename_no_replace(tmp, path);
  if (!ec) return true;
  fs::remove(tmp, ignored);
  if (ec == std::errc::file_exists) return false;
  return fail(ec.message());
}

void remove_dead_temporaries(const fs::path& root, const std::vector<fs::path>& relative_files) {
  std::map<fs::path, std::set<std::string>> names_by_folder;
  for (const fs::path& rel : relative_files)
    names_by_folder[(root / rel).parent_path()].insert(rel.filename().string());
  for (const auto& [folder, names] : names_by_folder) {
    workspace::remove_dead_leftovers(folder, [&](std::string_view name) -> std::optional<long> {
      const auto at = name.rfind(".tmp-");
      if (at == std::string_view::npos || !names.contains(std::string(name.substr(0, at))))
        return std::nullopt;
      return workspace::temporary_run_pid(name);
    });
  }
}

Result<void> make_dirs(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(ec.message());
  return {};
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  if (from.empty()) return std::string(text);
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace vellumar::registry

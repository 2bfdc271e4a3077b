/*
 * Reports what a candidate root already holds and turns the report into JSON. folder_status looks
 * at the session folder below the root and writes nothing; for a foreign folder it also runs
 * kit_update in counting mode to learn which kit files are there. folder_status_json then prints
 * the result, with null for a count that was not taken.
 */
#include "core/registry/kit_folder_status.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "core/registry/kit_install.h"
#include "core/workspace/work_folders.h"

namespace vellumar::registry {
namespace fs = std::filesystem;

// Component by component, so that "/a/bc" does not count as inside "/a/b".
static bool inside(const fs::path& path, const fs::path& folder) {
  auto p = path.lexically_normal(), f = folder.lexically_normal();
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (fi->empty()) continue;  // a trailing separator
    if (pi == p.end() || *pi != *fi) return false;
  }
  return true;
}

FolderStatus folder_status(const std::optional<fs::path>& payload, const workspace::KnownDirs& dirs,
                           const fs::path& root) {
  FolderStatus s;
  fs::path session = root / kSessionFolderName;
  std::error_code ec;
  s.root = root.string();
  s.session = session.string();
  s.exists = fs::is_directory(session, ec);
  s.foreign = workspace::session_folder_foreign(root);
  s.isKit = fs::exists(session / kCommonFolderName / kKitNoteName, ec);
  if (auto drive = workspace::drive_root(dirs.home)) s.onDrive = inside(root, *drive);
  if (payload && s.foreign) {
    // A failed count, such as a payload without this edition, leaves both counts empty and the
    // rest of the status valid.
    auto counted = kit_update(*payload / "kits", workspace::default_edition(dirs), root, dirs.home,
                              std::nullopt, /*add_missing=*/false, /*count_only=*/true);
    if (counted) {
      s.missing = counted->outcome.added;
      s.existing = counted->outcome.existing;
    }
  }
  return s;
}

std::string folder_status_json(const FolderStatus& s) {
  using nlohmann::ordered_json;
  ordered_json o;
  o["root"] = s.root;
  o["session"] = s.session;
  o["exists"] = s.exists;
  o["foreign"] = s.foreign;
  o["isKit"] = s.isKit;
  o["onDrive"] = s.onDrive;
  // Null means not counted, while 0 means counted and nothing to add.
  o["missing"] = s.missing ? ordered_json(*s.missing) : ordered_json(nullptr);
  o["existing"] = s.existing ? ordered_json(*s.existing) : ordered_json(nullptr);
  // Paths may hold bytes that are not UTF-8; the replace handler substitutes them where the
  // default would throw.
  return o.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace vellumar::registry

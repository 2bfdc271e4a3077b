#include "core/registry/kit_place.h"

#include <algorithm>
#include <system_error>

#include "core/registry/kit_digest.h"
#include "core/registry/kit_files.h"
#include "core/registry/utf8.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/leftovers.h"
#include "core/workspace/utf8.h"
#include "platform/rename.h"

namespace vellumar::registry {
namespace fs = std::filesystem;

static Placeholders path_pairs(const Placeholders& all) {
  return Placeholders(all.begin(), all.begin() + std::min<size_t>(2, all.size()));
}

// A template text with a placeholder key is filled; everything else is written as the kit has it.
static std::string kit_content(const std::string& kit_bytes, const fs::path& rel,
                               const Placeholders& placeholders) {
  if (!is_template_text(rel)) return kit_bytes;
  std::string_view body = strip_bom(kit_bytes);
  if (!workspace::is_valid_utf8(body)) return kit_bytes;
  bool has_key = std::any_of(placeholders.begin(), placeholders.end(), [&](const auto& p) {
    return body.find(p.first) != std::string_view::npos;
  });
  if (!has_key) return kit_bytes;
  std::string out = kit_bytes.starts_with(kBom) ? "\xEF\xBB\xBF" : "";
  return out + fill_placeholders(placeholders, std::string(body));
}


Result<PlaceOutcome> place_kit(const fs::path& kit_tree, const fs::path& target,
                               const Placeholders& placeholders, const std::set<std::string>& known,
                               const std::optional<fs::path>& backup, bool dry_run,
                               bool add_missing_only) {
  PlaceOutcome out;
  const Placeholders paths_only = path_pairs(placeholders);
  for (const fs::path& rel : list_files_sorted(kit_tree)) {
    fs::path src = kit_tree / rel;
    auto kit_bytes = read_bytes(src);
    if (!kit_bytes) return fail(src.string() + ": " + kit_bytes.error());
    fs::path dst = target / rel;
    std::error_code ec;
    bool present = fs::exists(fs::symlink_status(dst, ec));
    if (add_missing_only && present) {
      ++out.existing;
      continue;
    }
    if (!present) {
      if (dry_run) {
        ++out.added;
        continue;
      }
      TRY(make_dirs(dst.parent_path()));
      // Never over a file that was put there meanwhile: it is left as it is.
      if (TRY(add_whole(dst, kit_content(*kit_bytes, rel, placeholders)))) ++out.added;
      else ++out.existing;
      continue;
    }
    std::string installed = TRY(read_bytes(dst));
    std::string kit_digest = kit_file_digest(*kit_bytes, rel, std::nullopt);
    std::string with_all = kit_file_digest(installed, rel, placeholders);
    std::string with_paths = kit_file_digest(installed, rel, paths_only);
    if (kit_digest == with_all || kit_digest == with_paths) {
      ++out.same;
      continue;
    }
    if (!known.contains(with_all) && !known.contains(with_paths)) {
      out.kept.push_back(rel.string());
      continue;
    }
    ++out.updated;
    // Without a backup folder nothing is replaced: a replaced file always has its backup.
    if (dry_run || !backup) continue;
    fs::path saved = *backup / rel;
    TRY(make_dirs(saved.parent_path()));
    TRY(write_whole(saved, installed));
    out.backup = *backup;
    TRY(write_whole(dst, kit_content(*kit_bytes, rel, placeholders)));
  }
  return out;
}

static bool same_files(const fs::path& source, const fs::path& installed) {
  for (const fs::path& rel : list_files_sorted(source)) {
    auto a = read_bytes(source / rel);
    auto b = read_bytes(installed / rel);
    if (!a || !b || *a != *b) return false;
  }
  return true;
}

// A skill folder goes in whole or not at all: it is copied into a staging folder beside its
// place and renamed into it, so that a killed run never leaves half a skill that later runs would
// take for the teacher's own. False when a folder of that name is there (then nothing is copied).
static Result<bool> place_one_skill(const fs::path& source, const fs::path& dst) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dst, ec))) return false;
  const fs::path staging = workspace::unique_temp_path(dst, ".new");
  auto drop = [&] {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
  };
  auto copy = [&]() -> Result<void> {
    TRY(make_dirs(staging));
    for (const fs::path& rel : list_files_sorted(source)) {
      std::string bytes = TRY(read_bytes(source / rel));
      TRY(make_dirs((staging / rel).parent_path()));
      TRY(write_bytes(staging / rel, bytes));
    }
    return {};
  };
  if (auto copied = copy(); !copied) {
    drop();
    return fail(copied.error());
  }
  ec = platform::rename_no_replace(staging, dst);
  drop();
  if (ec == std::errc::file_exists) return false;
  if (ec) return fail(ec.message());
  return true;
}

Result<std::vector<SkillPlaced>> place_skill(const fs::path& source, const fs::path& home) {
  fs::path skills = home / ".claude" / "skills";
  TRY(make_dirs(skills));
  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return fail(ec.message());
  std::vector<fs::path> names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(ec.message());
    std::error_code kind_ec;
    if (it->is_symlink(kind_ec) || !it->is_directory(kind_ec)) continue;
    names.push_back(it->path().filename());
  }
  std::sort(names.begin(), names.end());
  // Staging folders of placements that were killed.
  workspace::remove_dead_leftovers(skills, [](std::string_view entry) {
    return workspace::temporary_run_pid(entry, ".new");
  });
  std::vector<SkillPlaced> rows;
  for (const fs::path& name : names) {
    fs::path dst = skills / name;
    auto placed = place_one_skill(source / name, dst);
    if (!placed) return fail(placed.error());
    if (*placed) {
      rows.push_back({name.string(), std::nullopt, "placed"});
      continue;
    }
    rows.push_back({name.string(), std::nullopt, same_files(source / name, dst) ? "same" : "kept-mine"});
  }
  return rows;
}

}  // namespace vellumar::registry

#pragma once
// Putting the files of a backup zip back into the three folders it keeps.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace vellumar::app {

struct RestoreTargets {
  std::filesystem::path data;      // "VELLUMAR DB"
  std::filesystem::path settings;  // "VELLUMAR 설정"
  std::filesystem::path session;   // "업무 세션"
};

struct RestoreOutcome {
  std::size_t restored = 0;
  // Files that were there before and now lie beside their restored copy under their name with
  // ".bak-<stamp>" appended (and "-2", "-3", ... when that name is taken).
  std::size_t kept_aside = 0;
  // Entries (as the zip names them) left out because the file already there could not be
  // moved aside; that file stays as it was.
  std::vector<std::string> skipped;
};

// Restores in two steps, so that a damaged zip changes nothing: every entry is first unpacked
// and checked into a private staging folder beside its root folder; only when the whole zip has
// read is each file already there copied aside and replaced by its restored copy in one step
// (a name is never empty, not even for a killed run). A failure of the second step puts back
// what it had replaced. An entry that would leave its folder, or a name given twice, refuses
// the zip.
//
// One restore at a time: the settings folder's lock is held throughout, and under it the
// staging folders of restores that were killed are removed.
[[nodiscard]] Result<RestoreOutcome> restore_backup(const std::filesystem::path& zip,
                                                    const RestoreTargets& targets,
                                                    const std::string& stamp);

}  // namespace vellumar::app

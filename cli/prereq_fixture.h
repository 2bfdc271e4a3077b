#pragma once
// Test helper: every prerequisite that is not optional, present as a small program or folder
// where the detection looks (agents in <root>/agents, program files in <root>/pf).
#include <filesystem>

#include "testsupport/fake_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {

inline void install_every_prereq(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  // Agents that start, say nothing and end, as an empty script does.
  for (const char* agent : {"claude", "codex", "agy"})
    vellumar::testing::place_fake_program(root / "agents" / vellumar::testing::program_file_name(agent), "");
  fs::create_directories(root / "pf" / "Google" / "Drive File Stream");
  const fs::path chrome = root / "pf" / "Google" / "Chrome" / "Application" / "chrome.exe";
  vellumar::testing::write_file(chrome, "#!/bin/sh\n");
  fs::permissions(chrome, fs::perms::owner_all);
}

}  // namespace vellumar::cli

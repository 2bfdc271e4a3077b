#pragma once
// Test helper: every prerequisite that is not optional, present as a small program or folder
// where the detection looks (agents in <root>/agents, program files in <root>/pf).
#include <filesystem>

#include "testsupport/temp_home.h"

namespace vellumar::cli {

inline void install_every_prereq(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  auto exe = [](const fs::path& p) {
    vellumar::testing::write_file(p, "#!/bin/sh\n");
    fs::permissions(p, fs::perms::owner_all);
  };
  exe(root / "agents" / "claude");
  exe(root / "agents" / "codex");
  exe(root / "agents" / "agy");
  fs::create_directories(root / "pf" / "Google" / "Drive File Stream");
  exe(root / "pf" / "Google" / "Chrome" / "Application" / "chrome.exe");
}

}  // namespace vellumar::cli

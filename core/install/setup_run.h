#pragma once
// The whole set-up of the AI agents in one blocking call: tools, registration with every
// selected agent target, duplicate entries, privacy, curriculum documents, the work-session
// kit, agent files and modules. Every step is one row, handed to the caller's sink the moment
// it is decided.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/install/manifest.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/setup_step.h"

namespace vellumar::install {

struct Options {
  std::optional<std::string> edition;
  std::optional<std::filesystem::path> root;
  bool kit = true;
  bool add_missing = false;
  std::vector<std::string> modules;
  std::vector<std::filesystem::path> folders;
  bool privacy = true;
  std::vector<std::string> targets;  // "code", "desktop", "antigravity", "codex"; empty: all
};

// "claude" 0; "gemini", "antigravity" 1; "gpt", "codex" 2; compared byte for byte.
std::optional<int> edition_from_word(std::string_view word);

// The one row of a PC without any agent.
inline constexpr std::string_view kNoAgentText =
    "이 PC 에서 AI(Claude 데스크톱·Claude Code·Antigravity·Codex)를 찾지 못해 연결하지 않았습니다. "
    "Claude 데스크톱을 깐 뒤 다시 [연결하기]를 누르세요.";

using SetupSink = std::function<void(const workspace::SetupStep&)>;

// Never fails as a whole; a failing step is a "fail" row and the run goes on.
std::vector<workspace::SetupStep> setup_connect(const Manifest& payload,
                                                const workspace::KnownDirs& dirs,
                                                const Options& options, const SetupSink& sink);

}  // namespace vellumar::install

#pragma once
// Model names: the rule a name must meet before it reaches a command line, the Antigravity
// program's own model list (asked from the program, kept for ten minutes), and the Codex models
// chosen from the cache file the Codex program keeps.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/workspace/agent_programs.h"

namespace vellumar::workspace {

// 1 to 80 ASCII letters, digits, ".", "_" or "-", not beginning with "-".
bool is_valid_model_name(std::string_view name);

struct AgyModel {
  std::string id;     // a valid model name
  std::string label;  // free text, may be empty
  bool operator==(const AgyModel&) const = default;
};

// How the Antigravity program is asked; tests shorten the limit and move the clock.
struct AgyModelsRun {
  // The program's tree is ended when it has not answered by then (on the clock `now`).
  std::chrono::milliseconds time_limit = std::chrono::seconds(30);
  // A filled cache younger than this (in whole seconds) is used without asking.
  std::chrono::seconds keep_for = std::chrono::seconds(600);
  // The clock of the cache's age and of the time limit.
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// Lines "<id>\t<label>" of the program's output; lines without a tab or with an invalid id
// are skipped.
std::vector<AgyModel> parse_agy_models(std::string_view output);

// The list of `<program> models`, cached process-wide (whichever program filled it); an empty
// answer is never cached.
std::vector<AgyModel> agy_models(const AgentProgram& program, const AgyModelsRun& run = {});
// Empties the process-wide cache.
void agy_models_forget();

struct AgyDefaults {
  std::optional<std::string> main;
  std::optional<std::string> light;
  bool operator==(const AgyDefaults&) const = default;
};

// The preferred main and light models among the program's list; both absent unless the
// program is the Antigravity command-line program (then nothing is run).
AgyDefaults default_agy_model(const AgentProgram& program, const AgyModelsRun& run = {});

// True when home/.codex/models_cache.json lists a model with exactly this slug.
bool codex_model_listed(const std::filesystem::path& home, std::string_view slug);
// "gpt-6.2-sol" when the cache lists it.
std::optional<std::string> preferred_codex_model(const std::filesystem::path& home);
// The Codex light model: "gpt-6.1-terra" when listed, else the listed quick model of the lowest
// priority whose slug is a valid model name.
std::optional<std::string> codex_models(const std::filesystem::path& home);

}  // namespace vellumar::workspace

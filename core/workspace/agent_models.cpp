#include "core/workspace/agent_models.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/workspace/ascii_text.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/utf8.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::workspace {
namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kAgyMain[] = {"gemini-4-neon-high", "gemini-4-neon-medium", "gemini-4-hydrogen-medium"};
constexpr const char* kAgyLight[] = {"gemini-4-hydrogen-low", "gemini-4-hydrogen-medium"};
constexpr const char* kCodexPreferred = "gpt-6.2-sol";
constexpr const char* kCodexLight = "gpt-6.1-terra";
constexpr std::chrono::milliseconds kAgyWaitSlice{50};

struct AgyCache {
  std::mutex lock;
  std::optional<std::pair<Clock::time_point, std::vector<AgyModel>>> slot;
};

AgyCache& agy_cache() {
  static AgyCache cache;
  return cache;
}

std::optional<json> codex_cache(const fs::path& home) {
  std::string text;
  if (!read_whole_file(home / ".codex" / "models_cache.json", text)) return std::nullopt;
  json doc = parse_json_bounded(text);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto models = doc.find("models");
  if (models == doc.end() || !models->is_array()) return std::nullopt;
  return std::move(*models);
}

std::string text_of(const json& element, const char* key) {
  auto it = element.find(key);
  return it != element.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::int64_t priority_of(const json& element) {
  auto it = element.find("priority");
  if (it == element.end()) return 99;
  if (it->is_number_unsigned())
    return it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? static_cast<std::int64_t>(it->get<std::uint64_t>())
               : 99;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return 99;
}

template <std::size_t N>
std::optional<std::string> first_listed(const char* const (&candidates)[N], const std::vector<AgyModel>& models) {
  for (const char* candidate : candidates)
    for (const AgyModel& m : models)
      if (m.id == candidate) return m.id;
  return std::nullopt;
}

}  // namespace

bool is_valid_model_name(std::string_view name) {
  if (name.empty() || name.size() > 80 || name.front() == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

std::vector<AgyModel> parse_agy_models(std::string_view output) {
  std::vector<AgyModel> models;
  std::string text = utf8_lossy(output);
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view id = trim_ascii(line.substr(0, tab));
    if (!is_valid_model_name(id)) continue;
    models.push_back({std::string(id), std::string(trim_ascii(line.substr(tab + 1)))});
  }
  return models;
}

std::vector<AgyModel> agy_models(const AgentProgram& program, const AgyModelsRun& run) {
  AgyCache& cache = agy_cache();
  {
    std::lock_guard hold(cache.lock);
    if (cache.slot && std::chrono::floor<std::chrono::seconds>(run.now() - cache.slot->first) < run.keep_for)
      return cache.slot->second;
  }
  platform::ProcessSpec spec;
  spec.program = program.path;
  spec.args = {"models"};
  spec.stdin_mode = platform::Stdio::Null;
  strip_claude_env(spec);
  // A program that cannot start, that had to be stopped or that flooded its output gives no
  // list.
  auto child = platform::Child::spawn(std::move(spec));
  if (!child) return {};
  // The limit runs on the run's clock, looked at between short waits, so that a test decides
  // by its own events when it has passed.
  const Clock::time_point began = run.now();
  while (!child->wait(kAgyWaitSlice)) {
    if (run.now() - began >= run.time_limit) {
      child->kill_tree();
      return {};
    }
  }
  if (child->output_cut()) return {};
  std::vector<AgyModel> models = parse_agy_models(child->take_stdout());
  if (models.empty()) return models;
  std::lock_guard hold(cache.lock);
  cache.slot.emplace(run.now(), models);
  return models;
}

void agy_models_forget() {
  AgyCache& cache = agy_cache();
  std::lock_guard hold(cache.lock);
  cache.slot.reset();
}

AgyDefaults default_agy_model(const AgentProgram& program, const AgyModelsRun& run) {
  if (!is_agy_cli(program)) return {};
  std::vector<AgyModel> models = agy_models(program, run);
  return {first_listed(kAgyMain, models), first_listed(kAgyLight, models)};
}

bool codex_model_listed(const fs::path& home, std::string_view slug) {
  auto models = codex_cache(home);
  if (!models) return false;
  return std::any_of(models->begin(), models->end(), [&](const json& m) {
    if (!m.is_object()) return false;
    auto it = m.find("slug");
    return it != m.end() && it->is_string() && it->get_ref<const std::string&>() == slug;
  });
}

std::optional<std::string> preferred_codex_model(const fs::path& home) {
  if (codex_model_listed(home, kCodexPreferred)) return kCodexPreferred;
  return std::nullopt;
}

std::optional<std::string> codex_models(const fs::path& home) {
  if (codex_model_listed(home, kCodexLight)) return kCodexLight;
  auto models = codex_cache(home);
  if (!models) return std::nullopt;
  std::optional<std::pair<std::string, std::int64_t>> best;
  for (const json& m : *models) {
    if (!m.is_object() || text_of(m, "visibility") != "list") continue;
    std::string slug = text_of(m, "slug");
    std::string words = text_of(m, "description") + " " + text_of(m, "display_name");
    std::transform(words.begin(), words.end(), words.begin(), ascii_lower);
    bool quick = words.find("easier") != std::string::npos || words.find("simpler") != std::string::npos ||
                 words.find("fast") != std::string::npos || slug.find("luna") != std::string::npos ||
                 slug.find("mini") != std::string::npos;
    if (!quick) continue;
    std::int64_t priority = priority_of(m);
    // The slug goes onto a command line later.
    if ((!best || priority < best->second) && is_valid_model_name(slug)) best.emplace(slug, priority);
  }
  if (!best) return std::nullopt;
  return best->first;
}

}  // namespace vellumar::workspace

#pragma once
// Installing and filling in the work-session kit "00 업무 세션" under the teacher's kit root.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/registry/kit_place.h"
#include "core/workspace/work_folders.h"
#include "platform/result.h"

namespace vellumar::registry {

struct KitVariant {
  const char* folder;       // in the bundle: "kit", "kit-gemini", "kit-gpt"
  const char* main_file;    // lies directly in {folder}/업무 세션 when the variant is present
  const char* family;       // "Claude", "Antigravity", "Codex"
  const char* agent_label;  // "Claude Code", ...
};

inline constexpr std::array<KitVariant, 3> kKitVariants{{
    {"kit", "CLAUDE.md", "Claude", "Claude Code"},
    {"kit-gemini", "GEMINI.md", "Antigravity", "Antigravity (제미나이)"},
    {"kit-gpt", "AGENTS.md", "Codex", "Codex (GPT)"},
}};

inline constexpr std::string_view kSessionFolderName = workspace::kSessionFolder;
inline constexpr std::string_view kCommonFolderName = workspace::kCommonFolder;
inline constexpr std::string_view kKitNoteName = workspace::kKitNote;
// The tree inside a variant's folder that becomes "00 업무 세션".
inline constexpr std::string_view kKitTreeName = "업무 세션";

struct KitResult {
  std::filesystem::path session;
  PlaceOutcome outcome;
  std::vector<SkillPlaced> skills;  // only for the "kit" variant
  bool region_unchecked = false;
  int variant = 0;
};

// What the kit needs besides folders: the office's address pairs, the backup stamp and
// today's date. `kit_install`/`kit_update` fill it from the office code and the clock.
struct KitContext {
  Placeholders extra;
  bool region_unchecked = false;
  std::string stamp;  // "YYYYMMDD-HHMMSS", UTC
  std::string today;  // "YYYY-MM-DD", local
};

// The text of "키트 판.txt" for a variant and a date.
std::string kit_version_note(int variant, const std::string& today);

// Places or refreshes the kit in {kit root}/00 업무 세션; refuses a folder the kit did not make.
[[nodiscard]] Result<KitResult> kit_install_with(const std::filesystem::path& bundle, int variant,
                                                 const std::filesystem::path& kit_root,
                                                 const std::filesystem::path& home,
                                                 const std::filesystem::path& roaming,
                                                 const KitContext& context);

// Fills in a folder the kit did not make: existing files are never compared or changed;
// missing ones are added only with `add_missing` and without `count_only`. No note is written.
[[nodiscard]] Result<KitResult> kit_update_with(const std::filesystem::path& bundle, int variant,
                                                const std::filesystem::path& kit_root,
                                                const std::filesystem::path& home,
                                                const KitContext& context, bool add_missing,
                                                bool count_only);

// The context of a run now: no office pairs yet, the current UTC stamp and today's local date.
KitContext kit_context_now();

// `kit_install_with` / `kit_update_with` with the office's address pairs (`office_sites`)
// when an office code is given, and the clock.
[[nodiscard]] Result<KitResult> kit_install(const std::filesystem::path& bundle, int variant,
                                            const std::filesystem::path& kit_root,
                                            const std::filesystem::path& home,
                                            const std::filesystem::path& roaming,
                                            const std::optional<std::string>& office_code);
[[nodiscard]] Result<KitResult> kit_update(const std::filesystem::path& bundle, int variant,
                                           const std::filesystem::path& kit_root,
                                           const std::filesystem::path& home,
                                           const std::optional<std::string>& office_code,
                                           bool add_missing, bool count_only);

}  // namespace vellumar::registry

#include "core/install/setup_run.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "core/install/payload_install.h"
#include "core/registry/agent_files.h"
#include "core/registry/catalogue.h"
#include "core/registry/connect.h"
#include "core/registry/kit_compare.h"
#include "core/registry/kit_install.h"
#include "core/registry/launch.h"
#include "core/registry/own_entries.h"
#include "core/registry/privacy_apply.h"
#include "core/registry/server_entries.h"
#include "core/registry/target_file.h"
#include "core/registry/tools.h"
#include "core/registry/write_config.h"
#include "core/workspace/agent_models.h"
#include "core/workspace/config_target.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/leftovers.h"
#include "core/workspace/profile.h"
#include "core/workspace/refs.h"
#include "core/workspace/school_info.h"
#include "core/workspace/work_folders.h"
#include "platform/rename.h"

namespace vellumar::install {
namespace fs = std::filesystem;
using workspace::ConfigTarget;
using workspace::SetupStep;

namespace {

// Copies the file whole unless a file of that name is there: the copy is made under a name of
// this run's own and takes its name only when complete and only when the name is free.
Result<void> place_copy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return {};
  const fs::path temp = workspace::unique_temp_path(to);
  fs::copy_file(from, temp, ec);
  if (!ec) ec = platform::rename_no_replace(temp, to);
  std::error_code ignored;
  fs::remove(temp, ignored);
  if (ec && ec != std::errc::file_exists) return fail(ec.message());
  return {};
}

class Run {
 public:
  Run(const Manifest& payload, const workspace::KnownDirs& dirs, const Options& options,
      const SetupSink& sink)
      : payload_(payload), dirs_(dirs), options_(options), sink_(sink) {}

  std::vector<SetupStep> go() {
    tools();
    {
      registry::BackupScope scope;
      registration();
      if (!any_target_present()) row("register", "AI 연결", "skip", kNoAgentText);
      if (options_.privacy) privacy();
    }
    curriculum();
    if (options_.kit) kit();
    agent_files();
    modules();
    return std::move(rows_);
  }

 private:
  void row(std::string_view stage, std::string_view what, std::string_view status,
           std::string_view text) {
    SetupStep step = workspace::step_row(stage, what, status, text);
    if (sink_) sink_(step);
    rows_.push_back(std::move(step));
  }

  bool any_target_present() const {
    return std::any_of(workspace::kConfigTargets.begin(), workspace::kConfigTargets.end(),
                       [&](ConfigTarget t) { return workspace::agent_present(t, dirs_); });
  }

  // Present on this PC and chosen by the options.
  std::vector<ConfigTarget> selected_targets() const {
    std::vector<ConfigTarget> out;
    for (ConfigTarget t : workspace::kConfigTargets)
      if (workspace::agent_present(t, dirs_) && workspace::target_chosen(options_.targets, t))
        out.push_back(t);
    return out;
  }

  fs::path kit_root() const {
    return options_.root ? *options_.root : workspace::kit_root_resolve(dirs_);
  }

  void tools() {
    for (const auto& report : payload_install(payload_, dirs_.local, {})) {
      std::string_view status = "fail";
      if (report.outcome.kind == OutcomeKind::placed) status = "ok";
      if (report.outcome.kind == OutcomeKind::kept) status = "kept";
      row("tools", report.id, status, report.outcome.text);
    }
  }

  void registration() {
    for (ConfigTarget target : selected_targets()) {
      const std::string label(workspace::target_label(target));
      for (const auto& tool : registry::tool_specs()) {
        const std::string what = fmt::format("{} · {}", label, registry::tool_entry_name(tool, target));
        auto outcome = registry::connect_tool(tool, target, dirs_);
        if (!outcome) {
          row("register", what, "fail",
              fmt::format("{} — {}", workspace::agent_config_path(target, dirs_).string(),
                          outcome.error()));
          continue;
        }
        using Kind = registry::ConnectOutcome::Kind;
        switch (outcome->kind) {
          case Kind::same: row("register", what, "kept", "이미 연결됨"); break;
          case Kind::refreshed: row("register", what, "ok", "다시 연결됨"); break;
          case Kind::wrote: row("register", what, "ok", outcome->decision); break;
          case Kind::kept: row("register", what, "kept", outcome->decision); break;
          case Kind::no_app: continue;
          case Kind::not_installed: row("register", what, "skip", "도구 미설치"); continue;
          case Kind::missing_runtime:
            row("register", what, "skip", fmt::format("띄울 프로그램 없음: {}", outcome->path.string()));
            continue;
        }
        dedupe(tool, target, label);
      }
    }
  }

  void dedupe(const registry::ToolSpec& tool, ConfigTarget target, const std::string& label) {
    const registry::TargetFile file = registry::read_target(target, dirs_);
    if (file.error) return;
    const auto aliases = registry::find_alias_entries(tool, target, file.entries, dirs_.local);
    for (const auto& name : aliases.ours) {
      const std::string what = fmt::format("{} · {}", label, name);
      auto removed = registry::remove_entries(target, dirs_, name);
      if (removed)
        row("dedupe", what, "ok",
            fmt::format("옛 이름 지움 — 같은 도구({})가 두 번 뜨지 않게. 고치기 전 백업 남김", tool.id));
      else
        row("dedupe", what, "fail",
            fmt::format("옛 이름을 지우지 못함 — {}", registry::registry_error_text(removed.error())));
    }
    for (const auto& name : aliases.others)
      row("dedupe", fmt::format("{} · {}", label, name), "kept",
          fmt::format("{} 와 같은 도구로 보이나 다른 프로그램이 넣은 것이라 그대로 둠 — 선생님이 확인", tool.id));
  }

  void privacy() {
    for (const auto& file : registry::apply_privacy(dirs_)) {
      const std::string what = fmt::format("학습 끄기 · {}", file.file.filename().string());
      if (file.error) row("privacy", what, "fail", *file.error);
      else if (file.written) row("privacy", what, "ok", "적음(백업 남김)");
      else row("privacy", what, "kept", "이미 적혀 있음");
    }
  }

  void curriculum() {
    std::error_code ec;
    std::vector<fs::path> pdfs;
    fs::directory_iterator it(payload_.root / "curriculum", ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::string ext = it->path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if (ext == ".pdf" && it->is_regular_file(ec)) pdfs.push_back(it->path());
    }
    std::sort(pdfs.begin(), pdfs.end());
    const fs::path data = workspace::data_dir();
    const fs::path folder = data / "교육과정";
    fs::create_directories(folder, ec);
    if (ec) {
      row("kit", "교육과정 원문", "fail", ec.message());
      return;
    }
    // Copies that killed runs left half made.
    workspace::remove_dead_leftovers(folder, [](std::string_view name) { return workspace::temporary_run_pid(name); });
    int added = 0;
    for (const auto& pdf : pdfs) {
      const fs::path copy = folder / pdf.filename();
      if (auto placed = place_copy(pdf, copy); !placed) {
        row("kit", "교육과정 원문", "fail", fmt::format("교육과정 PDF 를 놓지 못했습니다: {}", placed.error()));
        return;
      }
      const std::string name = pdf.stem().string();
      const std::string note = name.find("누리") != std::string::npos
                                   ? "내장 교육과정 · 2019 개정 누리과정 고시문"
                                   : "내장 교육과정 · 2022 개정 교육과정 원문";
      // Decided and added under the list's lock: runs at once file each document once.
      auto put = workspace::put_ref_unless_listed(data, "자료", name, copy.string(), note);
      if (!put) {
        row("kit", "교육과정 원문", "fail", put.error());
        return;
      }
      if (*put) ++added;
    }
    if (added > 0) row("kit", "교육과정 원문", "ok", fmt::format("PDF {}개를 DB 「교육과정」 에 넣음", added));
  }

  int edition() const {
    if (options_.edition)
      if (auto index = edition_from_word(*options_.edition)) return *index;
    return workspace::default_edition(dirs_);
  }

  void kit() {
    const fs::path root = kit_root();
    const int variant = edition();
    const auto school = workspace::school_load(dirs_.roaming);
    std::optional<std::string> office;
    if (school && !school->office_code.empty()) office = school->office_code;
    const fs::path bundle = payload_.root / "kits";
    const bool foreign = workspace::session_folder_foreign(root);
    auto result = foreign ? registry::kit_update(bundle, variant, root, dirs_.home, office,
                                                 options_.add_missing, !options_.add_missing)
                          : registry::kit_install(bundle, variant, root, dirs_.home, dirs_.roaming, office);
    if (!result) {
      row("kit", "업무 세션 키트", "fail", result.error());
      return;
    }
    auto saved = workspace::profile_update(dirs_.roaming, [&](workspace::Me& me) { me.kit_root = root.string(); });
    if (!saved) {
      row("kit", "업무 세션 키트", "fail", saved.error());
      return;
    }
    const workspace::Me& me = *saved;
    std::vector<std::string> filled;
    if (auto written = workspace::school_info_write(me, school)) filled = *written;

    const auto& placed = result->outcome;
    std::string text;
    bool changed = !filled.empty();
    if (foreign) {
      text = fmt::format("쓰던 폴더를 그대로 씀 → {} · 있던 파일 {} 그대로", result->session.string(),
                         placed.existing);
      text += options_.add_missing ? fmt::format(" · 빠진 키트 파일 {} 더함", placed.added)
                                   : fmt::format(" · 키트에만 있는 파일 {}(더하지 않음)", placed.added);
      changed = changed || (options_.add_missing && placed.added > 0);
    } else {
      text = fmt::format("{} → {} · 설치됨 {} · 업데이트됨 {} · 최신 버전 {}",
                         registry::kKitVariants[variant].folder, result->session.string(), placed.added,
                         placed.updated, placed.same);
      changed = changed || placed.added > 0 || placed.updated > 0;
    }
    if (!filled.empty()) text += fmt::format(" · 학교 기본 정보 {}칸 채움", filled.size());
    if (result->region_unchecked) text += " · 교육청 주소 확인 필요";
    row("kit", foreign ? "업무 세션 폴더" : "업무 세션 키트", changed ? "ok" : "kept", text);
    for (const auto& skill : result->skills) {
      const bool same = skill.state == "same" || skill.state == "kept-mine";
      row("kit", fmt::format("스킬 {}", skill.name), same ? "kept" : "ok",
          registry::kit_file_state_label(skill.state));
    }
  }

  void agent_files() {
    const auto session = workspace::session_dir(dirs_.roaming);
    if (!session) {
      row("agents", "업무 세션 하위 에이전트", "skip", "업무 세션 폴더가 아직 없음");
      return;
    }
    if (workspace::session_folder_foreign(session->parent_path())) {
      row("agents", "업무 세션 하위 에이전트", "skip", "선생님이 쓰던 업무 세션 폴더라 그대로 둠");
      return;
    }
    registry::AgentModels models;
    models.codex_main = workspace::preferred_codex_model(dirs_.home);
    models.codex_light = workspace::codex_models(dirs_.home);
    // Files go only to the agents on this PC: an agent's folder, once made, would make the
    // agent look installed to every later step.
    const bool claude = workspace::agent_present(ConfigTarget::ClaudeCode, dirs_);
    const bool agy = workspace::agent_present(ConfigTarget::Antigravity, dirs_);
    const bool codex = workspace::agent_present(ConfigTarget::Codex, dirs_);
    for (const auto& file : registry::agent_files_plan(dirs_.home, models)) {
      const std::string_view what = file.what;
      if (what.starts_with("Claude Code · ") ? !claude
          : what.starts_with("Antigravity · ") ? !agy
                                                 : !codex)
        continue;
      const auto placed = registry::place_agent_file(file.path, file.content, file.what);
      row("agents", placed.what, placed.status, placed.text);
    }
    if (!codex) return;
    if (models.codex_main)
      row("agents", "본 세션 모델", "kept", fmt::format("Codex 본 세션은 {} 을(를) 씀", *models.codex_main));
    else
      row("agents", "본 세션 모델", "skip", "Codex 모델 목록이 아직 없어 기본 모델을 씀");
  }

  std::vector<fs::path> module_folders() const {
    std::vector<fs::path> folders = options_.folders;
    if (folders.empty()) folders.push_back(kit_root());
    auto add = [&](const fs::path& p) {
      for (const auto& have : folders)
        if (workspace::same_path(have, p)) return;
      folders.push_back(p);
    };
    add(dirs_.home);
    if (auto drive = workspace::drive_root(dirs_.home)) add(*drive);
    add(workspace::data_dir());
    return folders;
  }

  void modules() {
    for (const auto& id : options_.modules) {
      const registry::ModuleSpec* module = registry::module_by_id(id);
      if (!module) {
        row("module", id, "fail", "모르는 모듈");
        continue;
      }
      const auto folders = id == "filesystem" ? module_folders() : std::vector<fs::path>{};
      for (ConfigTarget target : selected_targets()) {
        const std::string what = fmt::format("{} · {}", workspace::target_label(target), id);
        auto outcome = registry::connect_module(*module, target, dirs_, folders);
        if (!outcome) {
          row("module", what, "fail", outcome.error());
          continue;
        }
        using Kind = registry::ModuleOutcome::Kind;
        switch (outcome->kind) {
          case Kind::kept_others: row("module", what, "kept", "같은 이름이 있어 그대로 둠"); break;
          case Kind::migrated: row("module", what, "ok", "평문 토큰을 보관소로 옮기고 중계로 바꿈"); break;
          case Kind::same: row("module", what, "kept", "이미 연결됨"); break;
          case Kind::need_token: row("module", what, "skip", "토큰을 먼저 넣어 주세요(도구·설정)"); break;
          case Kind::wrote: row("module", what, "ok", "적음"); break;
          case Kind::missing_runtime:
            row("module", what, "skip", fmt::format("띄울 프로그램 없음: {}", outcome->path.string()));
            break;
          case Kind::no_app: break;
        }
      }
    }
  }

  const Manifest& payload_;
  const workspace::KnownDirs& dirs_;
  const Options& options_;
  const SetupSink& sink_;
  std::vector<SetupStep> rows_;
};

}  // namespace

std::optional<int> edition_from_word(std::string_view word) {
  if (word == "claude") return 0;
  if (word == "gemini" || word == "antigravity") return 1;
  if (word == "gpt" || word == "codex") return 2;
  return std::nullopt;
}

std::vector<SetupStep> setup_connect(const Manifest& payload, const workspace::KnownDirs& dirs,
                                     const Options& options, const SetupSink& sink) {
  return Run(payload, dirs, options, sink).go();
}

}  // namespace vellumar::install

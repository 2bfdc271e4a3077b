#include "app/setup/setup_support.h"

#include <fmt/format.h>

#include "platform/process.h"

namespace vellumar::app {

Result<workspace::KnownDirs> require_user_dirs() {
  auto dirs = workspace::known_dirs();
  if (!dirs) return fail("사용자 폴더(USERPROFILE)를 알 수 없습니다");
  return *dirs;
}

std::string invalid_args(std::string_view command, std::string_view key, std::string_view cause) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

namespace {

const Json* member(const Json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(std::string(key));
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

Result<std::string> arg_text(const Json& args, std::string_view command, std::string_view key) {
  const Json* value = member(args, key);
  if (!value) return fail(invalid_args(command, key, "missing required key"));
  if (!value->is_string()) return fail(invalid_args(command, key, "expected a string"));
  return value->get<std::string>();
}

Result<std::optional<std::string>> arg_opt_text(const Json& args, std::string_view command,
                                                std::string_view key) {
  const Json* value = member(args, key);
  if (!value || value->is_null()) return std::optional<std::string>{};
  if (!value->is_string()) return fail(invalid_args(command, key, "expected a string or null"));
  return std::optional<std::string>(value->get<std::string>());
}

Result<bool> arg_bool(const Json& args, std::string_view command, std::string_view key) {
  const Json* value = member(args, key);
  if (!value) return fail(invalid_args(command, key, "missing required key"));
  if (!value->is_boolean()) return fail(invalid_args(command, key, "expected a boolean"));
  return value->get<bool>();
}

Json step_json(const workspace::SetupStep& step) {
  return Json{{"stage", step.stage}, {"what", step.what}, {"status", step.status},
              {"text", step.text}};
}

Json steps_json(const std::vector<workspace::SetupStep>& steps) {
  Json out = Json::array();
  for (const auto& step : steps) out.push_back(step_json(step));
  return out;
}

Result<Json> json_from_core(std::string_view text) {
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return fail("답을 만들지 못했습니다");
  return value;
}

std::string path_text(const std::filesystem::path& path) { return path.string(); }

namespace {

Result<void> start_detached(const std::filesystem::path& program,
                            const std::vector<std::string>& args) {
  platform::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  spec.stdout_mode = platform::Stdio::Null;
  spec.stderr_mode = platform::Stdio::Null;
  auto child = TRY(platform::Child::spawn(std::move(spec)));
  child.detach();
  return {};
}

SetupSeams default_seams() {
  SetupSeams seams;
  seams.pick_folder = [](const FolderPick&) -> Result<std::optional<std::filesystem::path>> {
    return fail("폴더 고르는 창을 열지 못했습니다");
  };
  seams.pick_file = [](const FilePick&) -> Result<std::optional<std::filesystem::path>> {
    return fail("파일 고르는 창을 열지 못했습니다");
  };
  seams.start_installer = start_detached;
  seams.request_exit = [](int) {};
  return seams;
}

}  // namespace

SetupSeams& setup_seams() {
  static SetupSeams seams = default_seams();
  return seams;
}

std::atomic<bool>& quitting_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace vellumar::app

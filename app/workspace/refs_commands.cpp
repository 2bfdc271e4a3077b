#include "app/workspace/refs_commands.h"

#include <filesystem>

#include "app/shell/records_json.h"
#include "app/workspace/attach_commands.h"
#include "app/workspace/workspace_daily.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/refs.h"
#include "core/workspace/system_error_text.h"
#include "platform/shell.h"

namespace vellumar::app {
namespace ws = workspace;
namespace fs = std::filesystem;

Result<Json> refs_list(const Json&, CommandContext&) {
  Json out = Json::array();
  for (const ws::Ref& r : ws::list_refs(ws::data_dir())) out.push_back(ref_json(r));
  return out;
}

Result<Json> refs_put(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"id", ArgType::OptText}, {"group", ArgType::Text},
                                     {"name", ArgType::Text},  {"url", ArgType::Text},
                                     {"note", ArgType::Text}};
  TRY(check_args("refs_put", keys, args));
  ws::Ref stored = TRY(ws::put_ref(ws::data_dir(), opt_text_arg(args, "id"), text_or_empty(args, "group"),
                                   text_or_empty(args, "name"), text_or_empty(args, "url"),
                                   text_or_empty(args, "note")));
  return ref_json(stored);
}

Result<Json> refs_remove(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"id", ArgType::Text}};
  TRY(check_args("refs_remove", keys, args));
  const std::string id = args["id"].get<std::string>();
  return Json(TRY(ws::remove_ref(ws::data_dir(), id)));
}

Result<Json> refs_open(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"url", ArgType::Text}};
  TRY(check_args("refs_open", keys, args));
  std::string target = TRY(ws::check_ref_openable(args["url"].get_ref<const std::string&>()));
  TRY(platform::shell_start(target));
  return Json(nullptr);
}

Result<Json> refs_upload(const Json& args, CommandContext& ctx) {
  static constexpr ArgSpec keys[] = {{"name", ArgType::OptText}, {"note", ArgType::OptText}};
  TRY(check_args("refs_upload", keys, args));
  platform::PickOptions options;
  options.title = "올릴 양식 파일 고르기";
  options.owner = ctx.window();
  auto picked = pickers().file(options);
  if (!picked) return fail(picked.error());
  if (!*picked) return Json(nullptr);
  ws::Ref added = TRY(ws::upload_ref_file(ws::data_dir(), **picked, text_or_empty(args, "name"),
                                          text_or_empty(args, "note")));
  return ref_json(added);
}

Result<Json> refs_upload_paths(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"paths", ArgType::TextList}, {"note", ArgType::OptText}};
  TRY(check_args("refs_upload_paths", keys, args));
  fs::path data = ws::data_dir();
  std::string note = text_or_empty(args, "note");
  Json ok = Json::array(), bad = Json::array();
  for (const Json& entry : args["paths"]) {
    const std::string& text = entry.get_ref<const std::string&>();
    auto added = ws::upload_ref_file(data, fs::path(text), "", note);
    if (added) {
      ok.push_back(added->name);
      continue;
    }
    fs::path p(text);
    std::string last = p.has_filename() ? p.filename().string() : text;
    bad.push_back(last + ": " + added.error());
  }
  Json out = Json::object();
  out["ok"] = std::move(ok);
  out["bad"] = std::move(bad);
  return out;
}

Result<Json> refs_form_dir(const Json&, CommandContext&) {
  fs::path forms = ws::forms_dir(ws::data_dir());
  std::error_code ec;
  fs::create_directories(forms, ec);
  if (ec) return fail(ws::system_error_text(ec));
  return path_json(forms);
}

CommandTable refs_commands() {
  return {{"refs_list", CommandMode::Task, refs_list},
          {"refs_put", CommandMode::Task, refs_put},
          {"refs_remove", CommandMode::Task, refs_remove},
          {"refs_open", CommandMode::Task, refs_open},
          {"refs_upload", CommandMode::Blocking, refs_upload},
          {"refs_upload_paths", CommandMode::Blocking, refs_upload_paths},
          {"refs_form_dir", CommandMode::Task, refs_form_dir}};
}

}  // namespace vellumar::app

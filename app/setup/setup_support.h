#pragma once
// What the set-up command bodies share: the user's folders, argument decoding, the JSON of
// step rows, and the seams through which a body reaches the desktop (dialogs, the installer's
// start, the application's exit). The shell wires the real seams; tests put their own in.
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/command.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/setup_step.h"
#include "platform/result.h"

namespace vellumar::app {

// The user's folders, or "사용자 폴더(USERPROFILE)를 알 수 없습니다".
[[nodiscard]] Result<workspace::KnownDirs> require_user_dirs();

// The command road's refusal of an argument: "invalid args ..." naming key, command and cause.
std::string invalid_args(std::string_view command, std::string_view key, std::string_view cause);

// Decoders of one argument by its key; a missing or mistyped value is refused.
[[nodiscard]] Result<std::string> arg_text(const Json& args, std::string_view command,
                                           std::string_view key);
// Text or null (absent counts as null).
[[nodiscard]] Result<std::optional<std::string>> arg_opt_text(const Json& args,
                                                              std::string_view command,
                                                              std::string_view key);
[[nodiscard]] Result<bool> arg_bool(const Json& args, std::string_view command,
                                    std::string_view key);

Json step_json(const workspace::SetupStep& step);
Json steps_json(const std::vector<workspace::SetupStep>& steps);

// A JSON text written by the core (pretty-printed, keys in order) as a value.
[[nodiscard]] Result<Json> json_from_core(std::string_view text);

// The text form of a path, as replies carry it.
std::string path_text(const std::filesystem::path& path);

// The desktop side of the bodies. A picker answers the chosen path, none when cancelled, or
// the dialog's failure.
struct FolderPick {
  std::string title;
  std::optional<std::filesystem::path> start;
  void* owner = nullptr;
};
struct FilePick {
  std::string title;
  void* owner = nullptr;
};
struct SetupSeams {
  std::function<Result<std::optional<std::filesystem::path>>(const FolderPick&)> pick_folder;
  std::function<Result<std::optional<std::filesystem::path>>(const FilePick&)> pick_file;
  // Starts a downloaded installer with its arguments, not waited for.
  std::function<Result<void>(const std::filesystem::path&, const std::vector<std::string>&)>
      start_installer;
  // Asks the application to end with the code; the body still replies.
  std::function<void(int code)> request_exit;
};
// The process's seams (the defaults start real processes and cannot show dialogs).
SetupSeams& setup_seams();

// Set when the program is on its way out: closing the window then ends it instead of hiding it.
std::atomic<bool>& quitting_flag();

}  // namespace vellumar::app

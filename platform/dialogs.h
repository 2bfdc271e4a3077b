#pragma once
// The native file and folder pickers. Callable from any thread: the dialog runs on the window's
// thread and the caller waits for the choice. A cancelled dialog gives none or an empty list.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace vellumar::platform {

struct PickOptions {
  std::string title;
  std::optional<std::filesystem::path> start;  // folder the dialog opens in
  void* owner = nullptr;                       // native window, or null
};

[[nodiscard]] Result<std::optional<std::filesystem::path>> pick_file(const PickOptions& options);
[[nodiscard]] Result<std::vector<std::filesystem::path>> pick_files(const PickOptions& options);
[[nodiscard]] Result<std::optional<std::filesystem::path>> pick_folder(const PickOptions& options);

}  // namespace vellumar::platform

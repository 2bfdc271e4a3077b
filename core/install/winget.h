#pragma once
// Installing one program of the catalogue with winget, bringing winget itself in when it is
// missing, and opening the program's page where winget cannot help.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/workspace/known_dirs.h"
#include "platform/result.h"

namespace vellumar::install {

inline constexpr std::string_view kAppInstallerFamily = "Microsoft.DesktopAppInstaller_8wekyb3d8bbwe";
inline constexpr std::string_view kAppInstallerUrl = "https://aka.ms/getwinget";

// winget.exe in Microsoft\WindowsApps under LOCALAPPDATA, when it exists.
std::optional<std::filesystem::path> winget_path();
// The winget log file named by VELLUMAR_TEST_WINGET, in test mode only.
std::optional<std::filesystem::path> test_winget_path();

// Opens an https address; in test mode nothing is opened.
[[nodiscard]] Result<void> open_program_page(std::string_view address);

// The fixed winget command line for a package id.
std::vector<std::string> winget_install_args(std::string_view package_id);

struct WingetSettings {
  std::string app_installer_url{kAppInstallerUrl};
};

// Installs the program and gives one line for the teacher, or the failure as the error.
[[nodiscard]] Result<std::string> program_install(std::string_view id,
                                                  const workspace::KnownDirs& dirs,
                                                  const WingetSettings& settings = {});

}  // namespace vellumar::install

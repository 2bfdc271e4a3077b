#pragma once
// The desktop program's entry: the `--disconnect-all` report mode, or the window with its tray.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/asset_data.h"
#include "app/shell/command.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/setup_step.h"

namespace vellumar::app {

inline constexpr std::string_view kDisconnectAll = "--disconnect-all";

// True when some argument (the program path included) is exactly the switch.
bool wants_disconnect_all(std::span<const std::string> args);

// One line per row: status, what, " — ", text, LF.
std::string disconnect_report(const std::vector<workspace::SetupStep>& rows);

// roaming / "VELLUMAR" / "풀기 기록.txt"
std::filesystem::path disconnect_report_path(const std::filesystem::path& roaming);

// Removes the program's entries and tool folders and writes the report; does nothing without
// the user's folders. Write failures are ignored.
void run_report_mode();

struct DesktopOptions {
  const AssetData* assets = nullptr;
  // Tests watch the page's title through this.
  std::function<void(const std::string& title)> on_title;
};

// The whole program: 0 after the report mode or a quit from the tray, 101 when start-up fails.
int run_desktop(std::span<const std::string> args, const CommandTable& bodies,
                const DesktopOptions& options);

}  // namespace vellumar::app

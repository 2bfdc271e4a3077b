// The desktop window with the test fixture's front end: prints every page title and ends once
// the page has answered from the shell ("ok ..." or "fail ...").
#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/desktop.h"
#include "platform/webview.h"

namespace vellumar::app {
const AssetData& fixture_assets();
}

int main(int argc, char** argv) {
  using namespace vellumar;
  std::vector<std::string> args(argv, argv + argc);
  app::DesktopOptions options{
      .assets = &app::fixture_assets(),
      .on_title = [](const std::string& title) {
        std::printf("title: %s\n", title.c_str());
        std::fflush(stdout);
        if (title.starts_with("ok ")) platform::webview_quit(0);
        if (title.starts_with("fail ")) platform::webview_quit(1);
      },
  };
  return app::run_desktop(args, {}, options);
}

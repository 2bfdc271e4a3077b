#pragma once
// A test profile folder for the connection commands: installed tools with fake programs, and the
// four agents' configuration files.
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "core/registry/launch.h"
#include "platform/env.h"
#include "platform/path_list.h"
#include "testsupport/fake_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli::testing {

namespace fs = std::filesystem;
using vellumar::testing::write_file;

class Profile {
  static constexpr const char* kPathMark = "users-path-mark";

 public:
  explicit Profile(fs::path home) : home_(std::move(home)) { fs::create_directories(home_); }

  const fs::path& home() const { return home_; }
  fs::path root_dir() const { return home_.parent_path(); }
  fs::path local() const { return home_ / "AppData" / "Local"; }
  fs::path roaming() const { return home_ / "AppData" / "Roaming"; }
  fs::path programs() const { return local() / "Programs"; }
  fs::path tool(const std::string& folder) const { return programs() / folder; }
  std::string node() const { return registry::node_in(programs()).string(); }
  std::string relay() const { return (programs() / "vellumar-relay" / "vellumar-cli.exe").string(); }
  std::string python(const std::string& folder) const {
    return (tool(folder) / "python" / "python.exe").string();
  }
  std::string script(const std::string& folder, const std::string& file) const {
    return (tool(folder) / file).string();
  }

  fs::path claude_code() const { return home_ / ".claude.json"; }
  fs::path claude_desktop() const { return roaming() / "Claude" / "claude_desktop_config.json"; }
  fs::path antigravity() const { return home_ / ".gemini" / "config" / "mcp_config.json"; }
  fs::path codex() const { return home_ / ".codex" / "config.toml"; }

  // Every agent present, without configuration files.
  void agents_present() const {
    for (const fs::path& p : {home_ / ".claude", roaming() / "Claude", home_ / ".gemini", home_ / ".codex"})
      fs::create_directories(p);
    write_file(home_ / ".claude" / "settings.json", "{}");
  }

  // A program that answers the greeting (see testdata/fake_tool.play).
  static void fake_program(const fs::path& at) {
    vellumar::testing::place_fake_program(at, vellumar::testing::play_step(fs::path(VELLUMAR_TESTDATA) / "fake_tool.play"));
  }
  // A program that answers only when a folder of the PATH holds a file of the user's own;
  // gives the PATH that holds it, for the test to set.
  static std::string path_program(const fs::path& at) {
    const fs::path mark_dir = at.parent_path() / "users-path";
    write_file(mark_dir / kPathMark, "");
    vellumar::testing::place_fake_program(
        at, fmt::format("whenpath {}\n{}exit 0\nwhen\nexit 3\n", kPathMark,
                        vellumar::testing::play_step(fs::path(VELLUMAR_TESTDATA) / "fake_tool.play")));
    const std::string path = platform::get_env("PATH").value_or("");
    return mark_dir.string() + platform::kPathListSeparator + path;
  }

  void install_node() const { fake_program(node()); }
  void install_relay() const { fake_program(relay()); }
  void install_hwpx(const std::string& version) const {
    write_file(script("hwpx-mcp", "hwpx-mcp.mjs"), "// hwpx\n");
    write_file(tool("hwpx-mcp") / "package.json", fmt::format(R"({{"version":"{}"}})", version));
  }
  void install_docs(const std::string& version) const {
    write_file(script("docs-mcp", "docs-mcp.mjs"), "// docs\n");
    write_file(tool("docs-mcp") / "VELLUMAR.json", fmt::format(R"({{"id":"docs","version":"{}"}})", version));
  }
  void install_python_tool(const std::string& folder) const { fake_program(python(folder)); }

 private:
  fs::path home_;
};

}  // namespace vellumar::cli::testing

#include "core/registry/launch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "testsupport/json_text.h"
#include "testsupport/node_name.h"

namespace vellumar::registry {
namespace {

namespace fs = std::filesystem;
using workspace::ConfigTarget;

const fs::path kLocal = "/h/AppData/Local";

// A path under kLocal, written here with "/", as the system joins it, quoted for JSON.
std::string local_json(std::string_view rel) {
  fs::path path(rel);
  return testing::json_string((kLocal / path.make_preferred()).string());
}

TEST(Launch, EveryToolHasItsServerEntry) {
  const std::string node = local_json("Programs/vellumar-node/node.exe");
  const auto on_node = [&](const char* script) {
    return fmt::format(R"({{"type":"stdio","command":{},"args":[{}]}})", node, local_json(script));
  };
  const auto python = [](const char* command, const char* module) {
    return fmt::format(R"({{"type":"stdio","command":{},"args":["-m","{}"]}})", local_json(command), module);
  };
  struct Case {
    const char* id;
    std::string entry;
  } cases[] = {
      {"hwpx", on_node("Programs/hwpx-mcp/hwpx-mcp.mjs")},
      {"docs", on_node("Programs/docs-mcp/docs-mcp.mjs")},
      {"work-chrome", on_node("Programs/work-chrome/work-chrome.mjs")},
      {"kakao-pc", python("Programs/kakao-pc/python/python.exe", "kakao_pc_mcp")},
      {"claude-hands", python("Programs/claude-hands/python/python.exe", "claude_hands.server")},
      {"law", fmt::format(R"({{"type":"stdio","command":{},"args":["mcp","law"]}})",
                          local_json("Programs/vellumar-relay/vellumar-cli.exe"))},
  };
  for (const Case& c : cases) {
    const ToolSpec* tool = tool_by_id(c.id);
    ASSERT_TRUE(tool) << c.id;
    EXPECT_EQ(tool_server_entry(*tool, kLocal).dump(), testing::node_here(c.entry)) << c.id;
  }
}

TEST(Launch, EveryModuleHasItsServerEntry) {
  const std::vector<fs::path> folders = {"/school/a", "/school/b"};
  const std::string node = local_json("Programs/vellumar-node/node.exe");
  const std::string npx = local_json("Programs/vellumar-node/node_modules/npm/bin/npx-cli.js");
  struct Case {
    const char* id;
    std::string entry;
  } cases[] = {
      {"playwright", fmt::format(R"({{"type":"stdio","command":{},"args":[{},"-y","@playwright/mcp","--browser","chrome"]}})",
                                 node, npx)},
      {"filesystem", fmt::format(R"({{"type":"stdio","command":{},"args":[{},"-y","@modelcontextprotocol/server-filesystem","/school/a","/school/b"]}})",
                                 node, npx)},
      {"pixellab", fmt::format(R"({{"type":"stdio","command":{},"args":["mcp","remote","pixellab"]}})",
                               local_json("Programs/vellumar-relay/vellumar-cli.exe"))},
  };
  for (const Case& c : cases) {
    auto entry = module_server_entry(*module_by_id(c.id), kLocal, folders);
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(entry->dump(), testing::node_here(c.entry)) << c.id;
  }
}

TEST(Launch, TheFileToolNeedsAFolder) {
  auto entry = module_server_entry(*module_by_id("filesystem"), kLocal, {});
  ASSERT_FALSE(entry);
  EXPECT_EQ(entry.error(), "파일 폴더 접근은 허용할 폴더를 하나 이상 골라야 합니다");
}

TEST(Launch, HwpxIsNamedHwpxMcpOnlyInAntigravity) {
  for (ConfigTarget t : workspace::kConfigTargets) {
    EXPECT_EQ(tool_entry_name(*tool_by_id("hwpx"), t),
              t == ConfigTarget::Antigravity ? "hwpx-mcp" : "hwpx");
    EXPECT_EQ(tool_entry_name(*tool_by_id("docs"), t), "docs");
  }
}

}  // namespace
}  // namespace vellumar::registry

#include "core/workspace/config_target.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing::write_file;

class ConfigTargetTest : public testing::TempHomeTest {
 protected:
  KnownDirs dirs() const { return {home(), roaming(), local()}; }
};

TEST_F(ConfigTargetTest, TargetsCarryTheirWordsLabelsAndFlavoursInOrder) {
  struct Row { const char* report; const char* setup; const char* label; FileFlavour flavour; };
  const Row rows[] = {
      {"claude-code", "code", "Claude Code", FileFlavour::Json},
      {"claude-desktop", "desktop", "Claude 데스크톱", FileFlavour::Json},
      {"antigravity", "antigravity", "Antigravity", FileFlavour::AntigravityJson},
      {"codex", "codex", "Codex", FileFlavour::Toml},
  };
  for (std::size_t i = 0; i < kConfigTargets.size(); ++i) {
    ConfigTarget t = kConfigTargets[i];
    EXPECT_EQ(target_index(t), i);
    EXPECT_EQ(target_report_word(t), rows[i].report);
    EXPECT_EQ(target_setup_word(t), rows[i].setup);
    EXPECT_EQ(target_label(t), rows[i].label);
    EXPECT_EQ(target_flavour(t), rows[i].flavour);
  }
  EXPECT_EQ(static_cast<int>(FileFlavour::AntigravityJson), 1);
  EXPECT_EQ(static_cast<int>(FileFlavour::Toml), 2);
}

TEST_F(ConfigTargetTest, ChosenTargetsMatchTheSetupWordExactly) {
  for (ConfigTarget t : kConfigTargets) EXPECT_TRUE(target_chosen({}, t));
  for (ConfigTarget t : kConfigTargets) EXPECT_FALSE(target_chosen({"Code"}, t));
  EXPECT_TRUE(target_chosen({"desktop", "codex"}, ConfigTarget::Codex));
  EXPECT_FALSE(target_chosen({"desktop", "codex"}, ConfigTarget::ClaudeCode));
  EXPECT_FALSE(target_chosen({"claude-code"}, ConfigTarget::ClaudeCode));
}

TEST_F(ConfigTargetTest, ConfigurationFilePaths) {
  EXPECT_EQ(agent_config_path(ConfigTarget::ClaudeCode, dirs()), home() / ".claude.json");
  EXPECT_EQ(agent_config_path(ConfigTarget::Antigravity, dirs()), home() / ".gemini" / "config" / "mcp_config.json");
  EXPECT_EQ(agent_config_path(ConfigTarget::Codex, dirs()), home() / ".codex" / "config.toml");
  EXPECT_EQ(agent_config_path(ConfigTarget::ClaudeDesktop, dirs()),
            roaming() / "Claude" / "claude_desktop_config.json");
}

TEST_F(ConfigTargetTest, DesktopConfigComesFromTheHighestStorePackageHoldingIt) {
  auto config_in = [&](const std::string& package) {
    return local() / "Packages" / package / "LocalCache" / "Roaming" / "Claude" / "claude_desktop_config.json";
  };
  for (const char* ignored : {"Claude", "ClaudeX_zzz", "Claude_zzz_without_file"}) {
    fs::create_directories(local() / "Packages" / ignored / "LocalCache");
    if (std::string(ignored) != "Claude_zzz_without_file") write_file(config_in(ignored), "{}");
  }
  EXPECT_EQ(agent_config_path(ConfigTarget::ClaudeDesktop, dirs()),
            roaming() / "Claude" / "claude_desktop_config.json");
  write_file(config_in("Claude_b"), "{}");
  write_file(config_in("Claude_a"), "{}");  // newer, but sorts lower
  EXPECT_EQ(agent_config_path(ConfigTarget::ClaudeDesktop, dirs()), config_in("Claude_b"));
}

TEST_F(ConfigTargetTest, PresenceByFileFolderOrProgram) {
  struct Case { const char* what; ConfigTarget target; std::vector<std::string> files; std::vector<std::string> folders; bool present; };
  const Case cases[] = {
      {"nothing", ConfigTarget::ClaudeCode, {}, {}, false},
      {"only skills", ConfigTarget::ClaudeCode, {}, {"home/.claude/skills"}, false},
      {"empty .claude", ConfigTarget::ClaudeCode, {}, {"home/.claude"}, false},
      {"skills and more", ConfigTarget::ClaudeCode, {"home/.claude/settings.json"}, {"home/.claude/skills"}, true},
      {"config file", ConfigTarget::ClaudeCode, {"home/.claude.json"}, {"home/.claude/skills"}, true},
      {"program", ConfigTarget::ClaudeCode, {"roaming/npm/claude.cmd"}, {"home/.claude/skills"}, true},
      {"IDE only", ConfigTarget::Antigravity, {"local/Programs/Antigravity IDE/bin/antigravity-ide.cmd"}, {}, false},
      {"agy", ConfigTarget::Antigravity, {"home/.local/bin/agy.exe"}, {}, true},
      {".gemini", ConfigTarget::Antigravity, {}, {"home/.gemini"}, true},
      {"codex program", ConfigTarget::Codex, {"local/Programs/codex/codex.exe"}, {}, true},
      {".codex", ConfigTarget::Codex, {}, {"home/.codex"}, true},
      {"desktop nothing", ConfigTarget::ClaudeDesktop, {"roaming/npm/claude.cmd"}, {}, false},
      {"desktop roaming", ConfigTarget::ClaudeDesktop, {}, {"roaming/Claude"}, true},
      {"desktop install", ConfigTarget::ClaudeDesktop, {"local/AnthropicClaude/claude.exe"}, {}, true},
      {"desktop package", ConfigTarget::ClaudeDesktop, {}, {"local/Packages/Claude_pzs8sxrjxfjjc"}, true},
  };
  auto place = [&](const std::string& rel) {
    auto slash = rel.find('/');
    std::string head = rel.substr(0, slash);
    fs::path base = head == "home" ? home() : head == "roaming" ? roaming() : local();
    return base / rel.substr(slash + 1);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempHomeTest::TearDown();
    testing::TempHomeTest::SetUp();
    for (const auto& f : c.folders) fs::create_directories(place(f));
    for (const auto& f : c.files) write_file(place(f), "x");
    EXPECT_EQ(agent_present(c.target, dirs()), c.present);
  }
}

TEST_F(ConfigTargetTest, EntryShapePerFlavour) {
  json remote = json::parse(R"({"type":"http","url":"https://x.example/mcp","headers":{"a":"b"}})");
  EXPECT_EQ(entry_for_target(remote, FileFlavour::AntigravityJson).dump(),
            R"({"serverUrl":"https://x.example/mcp","headers":{"a":"b"},"disabled":false})");
  json local_entry = json::parse(R"({"command":"node","disabled":true})");
  EXPECT_EQ(entry_for_target(local_entry, FileFlavour::AntigravityJson).dump(), local_entry.dump());
  EXPECT_EQ(entry_for_target(remote, FileFlavour::Json).dump(), remote.dump());
  EXPECT_EQ(entry_for_target(remote, FileFlavour::Toml).dump(), remote.dump());
}

}  // namespace
}  // namespace vellumar::workspace

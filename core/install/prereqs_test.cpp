#include "core/install/claude_package.h"
#include "core/install/prereqs.h"

#include <filesystem>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {
namespace fs = std::filesystem;
using testing::write_file;

class PrereqsTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("ProgramFiles", (root() / "pf").string());
    set_env("ProgramFiles(x86)", (root() / "pf86").string());
    set_env("VELLUMAR_TEST_CHAT_DIR", (root() / "agents").string());
  }
  workspace::KnownDirs dirs() const { return {home(), roaming(), local()}; }
  std::map<std::string, PrereqRow> detect() {
    std::map<std::string, PrereqRow> by_id;
    for (auto& row : prereqs_detect(dirs())) by_id[row.id] = row;
    return by_id;
  }
};

TEST_F(PrereqsTest, AnEmptyPcNeedsClaudeCodeAndTheDesktopApp) {
  auto rows = prereqs_detect(dirs());
  std::vector<std::string> ids;
  for (const auto& row : rows) {
    ids.push_back(row.id);
    EXPECT_FALSE(row.installed) << row.id;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"claude-code", "codex", "agy", "claude", "gdrive", "chrome",
                                           "chrome-ext", "kakao"}));
  std::vector<std::string> needs;
  for (const auto& row : rows) needs.push_back(row.need);
  EXPECT_EQ(needs, (std::vector<std::string>{"required", "recommended", "recommended", "required",
                                             "recommended", "recommended", "optional", "optional"}));
  EXPECT_EQ(rows[6].winget, "");
  EXPECT_EQ(rows[6].page, "https://chromewebstore.google.com/detail/fkgmbhadpcnlejiophagkbdmcnlfepia");
}

TEST_F(PrereqsTest, TheIdeLauncherAloneIsNoCommandLineProgram) {
  write_file(root() / "agents" / "antigravity-ide.cmd", "#!/bin/sh\n");
  fs::permissions(root() / "agents" / "antigravity-ide.cmd", fs::perms::owner_all);
  auto rows = detect();
  EXPECT_FALSE(rows["agy"].installed);
  EXPECT_EQ(rows["claude-code"].need, "required");
  EXPECT_EQ(rows["claude"].need, "optional");  // some agent program was found

  write_file(root() / "agents" / "agy.exe", "#!/bin/sh\n");
  fs::permissions(root() / "agents" / "agy.exe", fs::perms::owner_all);
  rows = detect();
  EXPECT_TRUE(rows["agy"].installed);
  EXPECT_EQ(rows["claude-code"].need, "recommended");
}

TEST_F(PrereqsTest, AFullyEquippedPc) {
  auto exe = [](const fs::path& p) {
    write_file(p, "#!/bin/sh\n");
    fs::permissions(p, fs::perms::owner_all);
  };
  exe(local() / "Microsoft" / "WinGet" / "Links" / "codex.exe");
  exe(home() / ".local" / "bin" / "claude.exe");
  write_file(roaming() / "Claude" / "claude_desktop_config.json", "{}");
  fs::create_directories(root() / "pf" / "Google" / "Drive File Stream");
  exe(local() / "Google" / "Chrome" / "Application" / "chrome.exe");
  fs::create_directories(local() / "Google" / "Chrome" / "User Data" / "Profile 2" / "Extensions" /
                         "nbhepfokacmdgiljapmefhdnkoblgice");
  exe(root() / "pf86" / "Kakao" / "KakaoTalk" / "KakaoTalk.exe");
  auto rows = detect();
  for (const char* id : {"claude-code", "codex", "claude", "gdrive", "chrome", "chrome-ext", "kakao"})
    EXPECT_TRUE(rows[id].installed) << id;
  EXPECT_FALSE(rows["agy"].installed);
  EXPECT_EQ(rows["claude"].need, "optional");
  EXPECT_EQ(rows["claude-code"].need, "recommended");
}

TEST_F(PrereqsTest, TheStorePackageCountsAsTheDesktopApp) {
  EXPECT_FALSE(claude_package_present(local()));
  fs::create_directories(local() / "Packages" / "Claude_");  // 7 bytes: long enough
  EXPECT_TRUE(claude_package_present(local()));
  auto rows = detect();
  EXPECT_TRUE(rows["claude"].installed);
  EXPECT_EQ(rows["claude"].need, "optional");
}

TEST(PrereqRowJson, KeysInOrder) {
  PrereqRow row{"kakao", "카카오톡 PC", "why", "optional", false, "Kakao.KakaoTalk", "https://x", ""};
  EXPECT_EQ(prereq_row_json(row).dump(),
            R"j({"id":"kakao","label":"카카오톡 PC","why":"why","need":"optional","installed":false,)j"
            R"j("winget":"Kakao.KakaoTalk","page":"https://x","after":""})j");
}

TEST(ProgramPaths, CandidatesPerId) {
  workspace::KnownDirs dirs{"/h", "/r", "/l"};
  EXPECT_EQ(program_paths("claude", dirs),
            (std::vector<fs::path>{"/l/AnthropicClaude/claude.exe", "/r/Claude/claude_desktop_config.json"}));
  EXPECT_TRUE(program_paths("chrome-ext", dirs).empty());
  EXPECT_TRUE(program_paths("nothing", dirs).empty());
}

}  // namespace
}  // namespace vellumar::install

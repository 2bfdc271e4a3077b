#include <gtest/gtest.h>

#include <toml++/toml.h>

#include "core/registry/kit_test_util.h"
#include "core/registry/privacy_apply.h"
#include "core/registry/privacy_edit.h"
#include "core/registry/privacy_plan.h"

namespace vellumar::registry {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using testutil::fixture;

TEST(PrivacyEdit, ClaudeSettingsByteExact) {
  for (const char* name : {"claude-env", "claude-noenv", "claude-partial", "claude-empty"}) {
    std::string in = read_file(fixture(std::string("privacy/") + name + ".in.json"));
    std::string want = read_file(fixture(std::string("privacy/") + name + ".out.json"));
    auto out = privacy_claude_edit(in);
    ASSERT_TRUE(out) << name << registry_error_text(out.error());
    EXPECT_EQ(*out, want) << name;
    EXPECT_FALSE(claude_privacy_done(in)) << name;
    EXPECT_TRUE(claude_privacy_done(*out)) << name;
    auto again = privacy_claude_edit(*out);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *out) << name;
  }
}

TEST(PrivacyEdit, ClaudeSettingsThatCannotBeReadAreRefused) {
  for (const char* text : {"[1, 2]", "{\"env\": ", "{\"a\": 1,, }"}) EXPECT_FALSE(privacy_claude_edit(text)) << text;
  // "env" that is not an object is replaced by one, as the member setter does.
  auto replaced = privacy_claude_edit("{\"env\": 5}");
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(claude_privacy_done(*replaced));
  EXPECT_FALSE(claude_privacy_done("{\"env\": {\"DISABLE_TELEMETRY\": \"1 \"}}"));
}

TEST(PrivacyEdit, CodexConfigByteExactAndStrictlyParsed) {
  for (const char* name : {"codex-notables", "codex-tables", "codex-noeol", "codex-empty", "codex-done",
                           "codex-multiline", "codex-quoted", "codex-values", "codex-array"}) {
    std::string in = read_file(fixture(std::string("privacy/") + name + ".in.toml"));
    std::string want = read_file(fixture(std::string("privacy/") + name + ".out.toml"));
    auto out = privacy_codex_edit(in);
    ASSERT_TRUE(out) << name << registry_error_text(out.error());
    EXPECT_EQ(*out, want) << name;
    EXPECT_EQ(codex_privacy_done(in), in == want) << name;
    EXPECT_TRUE(codex_privacy_done(*out)) << name;
    EXPECT_EQ(*privacy_codex_edit(*out), *out) << name;
    toml::table doc;
    try {
      doc = toml::parse(*out);
    } catch (const toml::parse_error& e) {
      FAIL() << name << ": " << e.what();
    }
    EXPECT_EQ(doc["analytics"]["enabled"].value<bool>(), false) << name;
    EXPECT_EQ(doc["feedback"]["enabled"].value<bool>(), false) << name;
  }
  EXPECT_FALSE(codex_privacy_done(read_file(fixture("privacy/codex-tables.in.toml"))));
  // A byte-order mark is kept and does not hide the first table.
  auto bom = privacy_codex_edit("\xEF\xBB\xBF[analytics]\nenabled = true\n");
  ASSERT_TRUE(bom);
  EXPECT_EQ(*bom, "\xEF\xBB\xBF[analytics]\nenabled = false\n[feedback]\nenabled = false\n");
  EXPECT_TRUE(codex_privacy_done(*bom));
}

TEST(PrivacyEdit, CodexTopLevelKeysAreRefused) {
  struct Case { const char* text; const char* table; };
  for (const Case& c : {Case{"analytics.enabled = true\n", "analytics"},
                        Case{"model = \"m\"\n\"feedback\".enabled = true\n[analytics]\nenabled = false\n", "feedback"},
                        Case{"analytics = { enabled = true }\n", "analytics"}}) {
    auto out = privacy_codex_edit(c.text);
    ASSERT_FALSE(out) << c.text;
    EXPECT_EQ(registry_error_text(out.error()),
              std::string("config.toml 을 자리만 고칠 수 없는 꼴입니다(") + c.table + " 를 맨 위에 한 줄로 적음)");
  }
  // The same key inside another table is that table's business.
  EXPECT_TRUE(privacy_codex_edit("[other]\nanalytics.enabled = true\n"));
}

class PrivacyPlanTest : public testing::TempHomeTest {
 protected:
  workspace::KnownDirs dirs() const { return {home(), roaming(), local()}; }
};

TEST_F(PrivacyPlanTest, RowsWithoutAgentsAndAfterWriting) {
  auto plan = privacy_plan(dirs());
  ASSERT_EQ(plan.files.size(), 2u);
  ASSERT_EQ(plan.accounts.size(), 3u);
  EXPECT_EQ(plan.files[0].ai, "Claude Code");
  EXPECT_EQ(plan.files[0].file, home() / ".claude" / "settings.json");
  EXPECT_EQ(plan.files[0].what,
            (std::vector<std::string>{"env.DISABLE_TELEMETRY = \"1\"", "env.DISABLE_ERROR_REPORTING = \"1\"",
                                      "env.DISABLE_FEEDBACK_COMMAND = \"1\"",
                                      "env.CLAUDE_CODE_DISABLE_FEEDBACK_SURVEY = \"1\""}));
  EXPECT_EQ(plan.files[1].ai, "Codex");
  EXPECT_EQ(plan.files[1].file, home() / ".codex" / "config.toml");
  EXPECT_EQ(plan.files[1].what,
            (std::vector<std::string>{"[analytics] enabled = false", "[feedback] enabled = false"}));
  for (const auto& f : plan.files) {
    EXPECT_FALSE(f.present);
    EXPECT_FALSE(f.done);
  }
  EXPECT_EQ(plan.accounts[0].url, "https://claude.ai/settings/data-privacy-controls");
  EXPECT_TRUE(plan.accounts[1].url.ends_with("/#settings/DataControls"));
  EXPECT_TRUE(plan.accounts[2].url.ends_with("/docs/settings"));
  EXPECT_TRUE(plan.accounts[0].how.ends_with(" → 설정 → 개인정보 보호에서 모델 개선(Help improve Claude)을 끕니다. API 키로 쓰면 처음부터 학습에 쓰지 않습니다."));

  // An agent that is not here still has its file read for "done".
  write_file(home() / ".codex" / "config.toml", read_file(fixture("privacy/codex-done.in.toml")));
  write_file(home() / ".claude" / "settings.json", read_file(fixture("privacy/claude-env.out.json")));
  plan = privacy_plan(dirs());
  EXPECT_TRUE(plan.files[0].done);
  EXPECT_TRUE(plan.files[1].done);
  EXPECT_TRUE(plan.files[1].present);  // the ".codex" folder now exists
  std::string json = privacy_plan_json(plan);
  EXPECT_TRUE(json.starts_with("{\n  \"files\": [\n    {\n      \"ai\": \"Claude Code\",\n      \"file\": "));
  EXPECT_NE(json.find("\"done\": true\n    }\n  ],\n  \"accounts\": [\n    {\n      \"ai\": \"Claude\",\n      \"how\": "), std::string::npos);
}

}  // namespace
}  // namespace vellumar::registry

namespace vellumar::registry {
namespace {

class PrivacyApplyTest : public testing::TempHomeTest {
 protected:
  workspace::KnownDirs dirs() const { return {home(), roaming(), local()}; }
  std::vector<std::string> backups(const fs::path& folder) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().find(".bak-vellumar-") != std::string::npos)
        out.push_back(e.path().filename().string());
    return out;
  }
};

TEST_F(PrivacyApplyTest, WritesOnceWithBackupThenChangesNothing) {
  fs::path claude = home() / ".claude" / "settings.json";
  fs::path codex = home() / ".codex" / "config.toml";
  write_file(claude, read_file(fixture("privacy/claude-partial.in.json")));
  write_file(codex, read_file(fixture("privacy/codex-tables.in.toml")));

  auto first = apply_privacy(dirs());
  ASSERT_EQ(first.size(), 2u);
  EXPECT_FALSE(first[0].error) << *first[0].error;
  EXPECT_EQ(first[0].ai, "Claude Code");
  EXPECT_EQ(first[0].file, claude);
  EXPECT_TRUE(first[0].written);
  ASSERT_TRUE(first[0].backup);
  EXPECT_EQ(read_file(*first[0].backup), read_file(fixture("privacy/claude-partial.in.json")));
  EXPECT_EQ(first[1].ai, "Codex");
  EXPECT_TRUE(first[1].written);
  EXPECT_EQ(read_file(claude), read_file(fixture("privacy/claude-partial.out.json")));
  EXPECT_EQ(read_file(codex), read_file(fixture("privacy/codex-tables.out.toml")));

  auto second = apply_privacy(dirs());
  for (const auto& row : second) {
    EXPECT_FALSE(row.written) << row.ai;
    EXPECT_FALSE(row.backup) << row.ai;
  }
  EXPECT_EQ(backups(claude.parent_path()).size(), 1u);
  EXPECT_EQ(backups(codex.parent_path()).size(), 1u);
}

TEST_F(PrivacyApplyTest, AbsentAgentsAreLeftAndMissingFilesAreCreated) {
  auto none = apply_privacy(dirs());
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(fs::exists(home() / ".claude"));

  fs::create_directories(home() / ".codex");  // Codex has been used here
  auto codex = apply_privacy(dirs());
  ASSERT_EQ(codex.size(), 1u);
  EXPECT_TRUE(codex[0].written);
  EXPECT_FALSE(codex[0].backup);
  EXPECT_EQ(read_file(home() / ".codex" / "config.toml"), read_file(fixture("privacy/codex-empty.out.toml")));
}

TEST_F(PrivacyApplyTest, UnpatchableShapeIsRefusedAndTheFileUntouched) {
  fs::path codex = home() / ".codex" / "config.toml";
  const std::string text = "model = \"m\"\r\nanalytics.enabled = true\r\n";
  write_file(codex, text);
  auto refused = apply_privacy(dirs());
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].error,
            "config.toml 을 자리만 고칠 수 없는 꼴입니다(analytics 를 맨 위에 한 줄로 적음)");
  EXPECT_EQ(read_file(codex), text);
  EXPECT_TRUE(backups(codex.parent_path()).empty());
  EXPECT_EQ(testutil::tree_bytes(codex.parent_path()).size(), 1u);

  fs::path claude = home() / ".claude" / "settings.json";
  write_file(claude, "[\"not an object\"]");
  auto broken = apply_privacy(dirs());
  ASSERT_EQ(broken.size(), 2u);
  EXPECT_TRUE(broken[0].error);
  EXPECT_EQ(read_file(claude), "[\"not an object\"]");
}

}  // namespace
}  // namespace vellumar::registry

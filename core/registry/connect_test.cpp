#include "core/registry/connect.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/registry/launch.h"
#include "core/registry/own_entries.h"
#include "core/registry/write_config.h"
#include "core/workspace/vault.h"
#include "testsupport/json_text.h"
#include "testsupport/temp_home.h"

namespace vellumar::registry {
namespace {

namespace fs = std::filesystem;
using testing::json_string;
using testing::read_file;
using testing::write_file;
using workspace::ConfigTarget;
using workspace::Version;
using Kind = ConnectOutcome::Kind;
using MKind = ModuleOutcome::Kind;

class Connect : public testing::TempHomeTest {
 public:
  void SetUp() override {
    TempHomeTest::SetUp();
    fresh();
  }
  fs::path base() const { return root(); }
  fs::path local_dir() const { return local(); }
  // Claude Code present with an empty file, hwpx 1.2.0 and docs installed, the Node runtime there.
  void fresh() {
    fs::remove_all(home());
    write_file(home() / ".claude.json", "{}\n");
    write_file(node(), "");
    write_file(tool_dir(*tool_by_id("hwpx"), local()) / "hwpx-mcp.mjs", "");
    write_file(tool_dir(*tool_by_id("hwpx"), local()) / "package.json", R"({"version":"1.2.0"})");
    write_file(tool_dir(*tool_by_id("docs"), local()) / "docs-mcp.mjs", "");
  }
  workspace::KnownDirs dirs() const { return {home(), roaming(), local()}; }
  std::string node() const { return node_program(local()).string(); }
  std::string hwpx_script() const {
    return (tool_dir(*tool_by_id("hwpx"), local()) / "hwpx-mcp.mjs").string();
  }
  std::string own_hwpx() const {
    return fmt::format(R"({{"type":"stdio","command":{},"args":[{}]}})", json_string(node()), json_string(hwpx_script()));
  }
  // A foreign server whose package says `version`.
  std::string foreign(const std::string& version) const {
    fs::remove_all(root() / "other");
    if (!version.empty())
      write_file(root() / "other" / "package.json", fmt::format(R"({{"version":"{}"}})", version));
    return fmt::format(R"({{"command":"node","args":[{}]}})", json_string((root() / "other" / "server.mjs").string()));
  }
  void claude_file(const std::string& servers) const {
    write_file(home() / ".claude.json", fmt::format("{{\n  \"mcpServers\": {{{}}}\n}}\n", servers));
  }
  std::string claude_text() const { return read_file(home() / ".claude.json"); }
};

struct ToolCase {
  const char* what;
  std::function<void(Connect&)> setup;
  const char* tool;
  Kind kind;
  std::string decision;
  bool written;  // the file now holds our entry
};

TEST_F(Connect, ToolDecisionTable) {
  EntryProbe silent = [](const McpEntry&) { return std::optional<Version>(); };
  const ToolCase cases[] = {
      {"no entry", [](Connect&) {}, "hwpx", Kind::wrote, "연결됨", true},
      {"our entry as it would be written", [](Connect& t) { t.claude_file(fmt::format("\"hwpx\": {}", t.own_hwpx())); },
       "hwpx", Kind::same, "", true},
      {"our entry, other arguments",
       [](Connect& t) {
         t.claude_file(fmt::format(R"("hwpx": {{"command":{},"args":[{},"--old"]}})", json_string(t.node()),
                                   json_string(t.hwpx_script())));
       },
       "hwpx", Kind::refreshed, "", true},
      {"foreign, higher", [](Connect& t) { t.claude_file("\"hwpx\": " + t.foreign("2.0.0")); }, "hwpx",
       Kind::kept, "더 높은 버전 2.0.0 있음(그대로 둠)", false},
      {"foreign, same version", [](Connect& t) { t.claude_file("\"hwpx\": " + t.foreign("1.2.0")); }, "hwpx",
       Kind::wrote, "VELLUMAR 로 합침(같은 판, 다른 자리를 가리키던 것)", true},
      {"foreign, lower", [](Connect& t) { t.claude_file("\"hwpx\": " + t.foreign("1.1.9")); }, "hwpx",
       Kind::wrote, "업데이트됨(옛 버전 1.1.9)", true},
      {"foreign, unknown", [](Connect& t) { t.claude_file("\"hwpx\": " + t.foreign("")); }, "hwpx",
       Kind::wrote, "다시 연결됨(버전을 몰랐음)", true},
      {"foreign and switched off, lower", [](Connect& t) {
         write_file(t.base() / "old" / "package.json", R"({"version":"1.0.0"})");
         t.claude_file(fmt::format(R"("hwpx": {{"command":"node","args":[{}],"disabled":true}})",
                                   json_string((t.base() / "old" / "x.mjs").string())));
       }, "hwpx", Kind::wrote, "업데이트됨(옛 버전 1.0.0)", true},
      // QUILLFORGE's own server under the tool's name: compared like any other program.
      {"QUILLFORGE's server, older", [](Connect& t) {
         write_file(tool_dir(*tool_by_id("docs"), t.local_dir()) / "VELLUMAR.json", R"({"version":"1.0.0"})");
         write_file(t.base() / "Quillforge" / "docs" / "package.json", R"({"version":"0.9.0"})");
         t.claude_file(fmt::format(R"("docs": {{"command":"node","args":[{}]}})",
                                   json_string((t.base() / "Quillforge" / "docs" / "server.mjs").string())));
       }, "docs", Kind::wrote, "업데이트됨(옛 버전 0.9.0)", true},
      // An unknown own version counts as 0.0.0.
      {"QUILLFORGE's server against our unknown version", [](Connect& t) {
         write_file(t.base() / "Quillforge" / "docs" / "package.json", R"({"version":"0.0.1"})");
         t.claude_file(fmt::format(R"("docs": {{"command":"node","args":[{}]}})",
                                   json_string((t.base() / "Quillforge" / "docs" / "server.mjs").string())));
       }, "docs", Kind::kept, "더 높은 버전 0.0.1 있음(그대로 둠)", false},
      // Our entry under an old name is not the current entry: the current one is written
      // beside it (the set-up run clears the old name afterwards).
      // QUILLFORGE's server under an old name of the tool is no entry of the tool's name: ours
      // is written beside it, and the old one is listed as ours to clear.
      {"QUILLFORGE's alias", [](Connect& t) {
         t.claude_file(fmt::format(R"("quillforge-docs": {{"command":"node","args":[{}]}})",
                                   json_string((t.base() / "Quillforge" / "docs" / "server.mjs").string())));
       }, "docs", Kind::wrote, "연결됨", true},
      {"alias of ours", [](Connect& t) { t.claude_file(fmt::format("\"hwpx-mcp\": {}", t.own_hwpx())); },
       "hwpx", Kind::wrote, "연결됨", true},
  };
  for (const ToolCase& c : cases) {
    fresh();
    c.setup(*this);
    const std::string before = claude_text();
    auto r = connect_tool(*tool_by_id(c.tool), ConfigTarget::ClaudeCode, dirs(), silent);
    ASSERT_TRUE(r) << c.what << ": " << r.error();
    EXPECT_EQ(r->kind, c.kind) << c.what;
    EXPECT_EQ(r->decision, c.decision) << c.what;
    const bool wrote = c.kind == Kind::wrote || c.kind == Kind::refreshed;
    EXPECT_EQ(r->written.has_value(), wrote) << c.what;
    if (wrote) {
      EXPECT_TRUE(r->written->changed) << c.what;
      EXPECT_EQ(r->written->path, home() / ".claude.json") << c.what;
    }
    if (!c.written) { EXPECT_EQ(claude_text(), before) << c.what; }
    if (c.written && std::string(c.tool) == "docs") {
      auto file = Json::parse(claude_text());
      EXPECT_TRUE(file["mcpServers"].contains("docs")) << c.what;
      if (file["mcpServers"].contains("quillforge-docs")) {
        TargetFile read = read_target(ConfigTarget::ClaudeCode, dirs());
        EXPECT_EQ(find_alias_entries(*tool_by_id("docs"), ConfigTarget::ClaudeCode, read.entries, local()).ours,
                  std::vector<std::string>{"quillforge-docs"});
      }
    }
    if (c.written && std::string(c.tool) == "hwpx") {
      auto j = Json::parse(claude_text());
      EXPECT_EQ(j["mcpServers"]["hwpx"]["command"], node()) << c.what;
      EXPECT_EQ(j["mcpServers"]["hwpx"]["args"][0], hwpx_script()) << c.what;
    }
  }
}

TEST_F(Connect, TheExactFileOfAFirstConnection) {
  auto r = connect_tool(*tool_by_id("hwpx"), ConfigTarget::ClaudeCode, dirs());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(claude_text(), fmt::format("{{\n  \"mcpServers\": {{\n    \"hwpx\": {{\n      \"type\": \"stdio\",\n"
                                       "      \"command\": {},\n      \"args\": [\n        {}\n      ]\n"
                                       "    }}\n  }}\n}}\n",
                                       json_string(node()), json_string(hwpx_script())));
  EXPECT_TRUE(r->written->backup);
}

TEST_F(Connect, TheServersOwnAnswerIsTheLastWayToItsVersion) {
  const std::string entry = foreign("");
  std::vector<std::string> asked;
  auto probe_says = [&](std::optional<Version> v) {
    return EntryProbe([&asked, v](const McpEntry& e) {
      asked.push_back(e.name);
      return v;
    });
  };
  claude_file("\"hwpx\": " + entry);
  auto higher = connect_tool(*tool_by_id("hwpx"), ConfigTarget::ClaudeCode, dirs(), probe_says(Version{3, 0, 0}));
  ASSERT_TRUE(higher);
  EXPECT_EQ(higher->kind, Kind::kept);
  EXPECT_EQ(higher->decision, "더 높은 버전 3.0.0 있음(그대로 둠)");
  auto lower = connect_tool(*tool_by_id("hwpx"), ConfigTarget::ClaudeCode, dirs(), probe_says(Version{1, 0, 0}));
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower->decision, "업데이트됨(옛 버전 1.0.0)");
  EXPECT_EQ(asked, (std::vector<std::string>{"hwpx", "hwpx"}));
  // When the files tell the version, the server is not started.
  claude_file("\"hwpx\": " + foreign("1.0.0"));
  asked.clear();
  ASSERT_TRUE(connect_tool(*tool_by_id("hwpx"), ConfigTarget::ClaudeCode, dirs(), probe_says(std::nullopt)));
  EXPECT_TRUE(asked.empty());
}

TEST_F(Connect, DisabledEntriesPerFlavour) {
  // Claude Code starts our entry whatever its "disabled" says: it is the same, nothing written.
  claude_file(fmt::format(R"("hwpx": {{"type":"stdio","command":{},"args":[{}],"disabled":true}})",
                          json_string(node()), json_string(hwpx_script())));
  const std::string before = claude_text();
  auto r = connect_tool(*tool_by_id("hwpx"), ConfigTarget::ClaudeCode, dirs());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->kind, Kind::same);
  EXPECT_FALSE(r->written);
  EXPECT_EQ(claude_text(), before);
  // Codex does not start our entry the teacher switched off, and it stays off: no row may say
  // it was connected again when nothing was written.
  const fs::path codex = home() / ".codex" / "config.toml";
  const std::string off = fmt::format(
      "[mcp_servers.hwpx]\ncommand = '{}'\nargs = ['{}']\nstartup_timeout_sec = 60\nenabled = false\n",
      node(), hwpx_script());
  write_file(codex, off);
  r = connect_tool(*tool_by_id("hwpx"), ConfigTarget::Codex, dirs());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->kind, Kind::kept);
  EXPECT_EQ(r->decision, "꺼 둔 연결이라 그대로 둠(AI 가 띄우지 않음 — 켜려면 그 연결을 켜세요)");
  EXPECT_FALSE(r->written);
  EXPECT_EQ(read_file(codex), off);
  // Antigravity switches it on again.
  const fs::path agy = home() / ".gemini" / "config" / "mcp_config.json";
  write_file(agy, fmt::format(R"({{"mcpServers": {{"hwpx-mcp": {{"command":{},"args":[{}],"disabled":true}}}}}})",
                              json_string(node()), json_string(hwpx_script())));
  r = connect_tool(*tool_by_id("hwpx"), ConfigTarget::Antigravity, dirs());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->kind, Kind::refreshed);
  EXPECT_TRUE(r->written->changed);
  EXPECT_EQ(Json::parse(read_file(agy))["mcpServers"]["hwpx-mcp"]["disabled"], false);
}

TEST_F(Connect, WhatStopsAConnectionBeforeTheFile) {
  auto absent = connect_tool(*tool_by_id("hwpx"), ConfigTarget::Codex, dirs());
  ASSERT_TRUE(absent);
  EXPECT_EQ(absent->kind, Kind::no_app);
  auto not_installed = connect_tool(*tool_by_id("work-chrome"), ConfigTarget::ClaudeCode, dirs());
  ASSERT_TRUE(not_installed);
  EXPECT_EQ(not_installed->kind, Kind::not_installed);
  fs::remove(node());
  auto no_runtime = connect_tool(*tool_by_id("hwpx"), ConfigTarget::ClaudeCode, dirs());
  ASSERT_TRUE(no_runtime);
  EXPECT_EQ(no_runtime->kind, Kind::missing_runtime);
  EXPECT_EQ(no_runtime->path, node());
  write_file(node(), "");
  write_file(home() / ".claude.json", "{\"mcpServers\": [}");
  auto unreadable = connect_tool(*tool_by_id("hwpx"), ConfigTarget::ClaudeCode, dirs());
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().starts_with("설정 파일을 읽지 못했습니다: JSON 을 읽지 못했습니다(")) << unreadable.error();
  EXPECT_EQ(read_file(home() / ".claude.json"), "{\"mcpServers\": [}");
}

TEST_F(Connect, TheLawKeyComesOverOnceFromAnExistingEntry) {
  write_file(tool_dir(*tool_by_id("law"), local()) / "law-mcp.mjs", "");
  write_file(relay_program(local()), "");
  claude_file(R"("a": {"env": {"VELLUMAR_LAW_OC": "   "}}, "b": {"env": {"QUILLFORGE_LAW_OC": 5}},)"
              R"( "c": {"env": {"QUILLFORGE_LAW_OC": "  key-c  "}}, "d": {"env": {"VELLUMAR_LAW_OC": "key-d"}})");
  auto r = connect_tool(*tool_by_id("law"), ConfigTarget::ClaudeCode, dirs());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(workspace::vault_get("law-oc"), "key-c");
  claude_file(R"("d": {"env": {"VELLUMAR_LAW_OC": "key-d"}})");
  ASSERT_TRUE(connect_tool(*tool_by_id("law"), ConfigTarget::ClaudeCode, dirs()));
  EXPECT_EQ(workspace::vault_get("law-oc"), "key-c");
}

// Once the key is in the vault and our entry no longer carries it, no backup the program made
// of the file keeps it in plain text either.
TEST_F(Connect, TheLawKeyLeavesTheProgramsBackupsWhenItMovesToTheVault) {
  write_file(tool_dir(*tool_by_id("law"), local()) / "law-mcp.mjs", "");
  write_file(relay_program(local()), "");
  claude_file(R"("law": {"command": "old", "env": {"VELLUMAR_LAW_OC": "oc-secret-7"}})");
  // An earlier run's backup of the file, holding the key too.
  ASSERT_TRUE(connect_tool(*tool_by_id("hwpx"), ConfigTarget::ClaudeCode, dirs()));
  auto r = connect_tool(*tool_by_id("law"), ConfigTarget::ClaudeCode, dirs());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(workspace::vault_get("law-oc"), "oc-secret-7");
  EXPECT_EQ(claude_text().find("oc-secret-7"), std::string::npos);
  const auto backups = config_backups(home() / ".claude.json");
  ASSERT_EQ(backups.size(), 2u);
  for (const fs::path& backup : backups) {
    const std::string kept = read_file(backup);
    EXPECT_EQ(kept.find("oc-secret-7"), std::string::npos) << kept;
    EXPECT_NE(kept.find(R"("VELLUMAR_LAW_OC": "")"), std::string::npos) << kept;
  }
}

struct ModuleCase {
  const char* what;
  const char* module;
  std::string servers;     // the Claude Code file's "mcpServers" members
  std::optional<std::string> vault_token;
  MKind kind;
  bool written;
  std::optional<std::string> vault_after = std::nullopt;
};

TEST_F(Connect, ModuleDecisionTable) {
  const std::vector<fs::path> folders = {root() / "school"};
  write_file(npx_script(local()), "");
  const std::string relay = relay_program(local()).string();
  write_file(relay, "");
  const std::string own_remote =
      fmt::format(R"({{"type":"stdio","command":{},"args":["mcp","remote","pixellab"]}})", json_string(relay));
  const ModuleCase cases[] = {
      {"local, no entry", "playwright", "", std::nullopt, MKind::wrote, true},
      {"local, same", "filesystem",
       fmt::format(R"("filesystem": {{"type":"stdio","command":{},"args":[{},"-y","@modelcontextprotocol/server-filesystem",{}]}})",
                   json_string(node()), json_string(npx_script(local()).string()), json_string(folders[0].string())),
       std::nullopt, MKind::same, false},
      {"local, someone else's", "playwright", R"("playwright": {"command":"npx","args":["@playwright/mcp"]})",
       std::nullopt, MKind::kept_others, false},
      {"remote without a token", "pixellab", "", std::nullopt, MKind::need_token, false},
      {"remote with its token", "pixellab", "", "t0", MKind::wrote, true},
      {"remote, same", "pixellab", "\"pixellab\": " + own_remote, std::nullopt, MKind::same, false},
      {"remote with a plain token", "pixellab",
       R"("pixellab": {"type":"http","url":"https://API.pixellab.ai/mcp","headers":{"Authorization":"Bearer plain-1"}})",
       std::nullopt, MKind::migrated, true, "plain-1"},
      {"remote with a plain token, vault already set", "pixellab",
       R"("pixellab": {"type":"http","url":"https://api.pixellab.ai/mcp","headers":{"Authorization":"Bearer plain-2"}})",
       "kept-token", MKind::migrated, true, "kept-token"},
      {"remote elsewhere", "pixellab",
       R"("pixellab": {"url":"https://other.example/mcp","headers":{"Authorization":"Bearer x"}})", std::nullopt,
       MKind::kept_others, false},
  };
  for (const ModuleCase& c : cases) {
    ASSERT_TRUE(workspace::vault_delete("remote/pixellab"));
    if (c.vault_token) { ASSERT_TRUE(workspace::vault_set("remote/pixellab", *c.vault_token)); }
    claude_file(c.servers);
    const std::string before = claude_text();
    auto r = connect_module(*module_by_id(c.module), ConfigTarget::ClaudeCode, dirs(), folders);
    ASSERT_TRUE(r) << c.what << ": " << r.error();
    EXPECT_EQ(r->kind, c.kind) << c.what;
    EXPECT_EQ(r->written.has_value(), c.written) << c.what;
    if (c.vault_after) { EXPECT_EQ(workspace::vault_get("remote/pixellab"), c.vault_after) << c.what; }
    if (!c.written) { EXPECT_EQ(claude_text(), before) << c.what; }
    if (c.written) {
      auto entry = Json::parse(claude_text())["mcpServers"][c.module];
      EXPECT_EQ(entry["command"], c.module == std::string("pixellab") ? relay : node()) << c.what;
      EXPECT_FALSE(entry.contains("headers")) << c.what;
    }
  }
  ASSERT_TRUE(workspace::vault_delete("remote/pixellab"));
  claude_file(R"("pixellab": {"url":"https://api.pixellab.ai/mcp","headers":{"authorization":"  Bearer plain-1 "}})");
  ASSERT_TRUE(connect_module(*module_by_id("pixellab"), ConfigTarget::ClaudeCode, dirs(), {}));
  EXPECT_EQ(workspace::vault_get("remote/pixellab"), "plain-1");
}

TEST_F(Connect, ModuleRefusals) {
  auto none = connect_module(*module_by_id("filesystem"), ConfigTarget::ClaudeCode, dirs(), {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "파일 폴더 접근은 허용할 폴더를 하나 이상 골라야 합니다");
  auto no_npx = connect_module(*module_by_id("playwright"), ConfigTarget::ClaudeCode, dirs(), {});
  ASSERT_TRUE(no_npx);
  EXPECT_EQ(no_npx->kind, MKind::missing_runtime);
  EXPECT_EQ(no_npx->path, npx_script(local()));
  auto no_relay = connect_module(*module_by_id("pixellab"), ConfigTarget::ClaudeCode, dirs(), {});
  ASSERT_TRUE(no_relay);
  EXPECT_EQ(no_relay->kind, MKind::missing_runtime);
  EXPECT_EQ(no_relay->path, relay_program(local()));
  auto absent = connect_module(*module_by_id("playwright"), ConfigTarget::Codex, dirs(), {});
  ASSERT_TRUE(absent);
  EXPECT_EQ(absent->kind, MKind::no_app);
}

}  // namespace
}  // namespace vellumar::registry

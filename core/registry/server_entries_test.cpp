#include "core/registry/server_entries.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testsupport/temp_home.h"

namespace vellumar::registry {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using workspace::ConfigTarget;
using workspace::FileFlavour;

const char* kWanted = R"({"type":"stdio","command":"/p/node.exe","args":["/p/hwpx/hwpx-mcp.mjs"]})";

class ServerEntries : public testing::TempHomeTest {
 protected:
  workspace::KnownDirs dirs() const { return {home(), roaming(), local()}; }
  fs::path path(ConfigTarget t) const { return workspace::agent_config_path(t, dirs()); }
  size_t backups(ConfigTarget t) const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(path(t).parent_path()))
      n += e.path().filename().string().find(".bak-vellumar-") != std::string::npos;
    return n;
  }
};

struct PutCase {
  const char* what;
  ConfigTarget target;
  std::string before;  // empty: no file
  std::string after;
};

TEST_F(ServerEntries, PutKeepsEverythingButTheOwnedMembersInEveryFlavour) {
  const PutCase cases[] = {
      {"claude keeps a switch-off and the teacher's member",
       ConfigTarget::ClaudeCode,
       "{\n  \"theme\": \"dark\",\n  \"mcpServers\": {\n    \"hwpx\": {\"command\": \"old\", \"disabled\": true, \"timeout\": 30},\n    \"b\": {}\n  }\n}\n",
       "{\n  \"theme\": \"dark\",\n  \"mcpServers\": {\n    \"hwpx\": {\n      \"type\": \"stdio\",\n      \"command\": \"/p/node.exe\",\n      \"args\": [\n        \"/p/hwpx/hwpx-mcp.mjs\"\n      ],\n      \"timeout\": 30,\n      \"disabled\": true\n    },\n    \"b\": {}\n  }\n}\n"},
      {"antigravity switches the entry on again",
       ConfigTarget::Antigravity,
       "{\r\n\t\"mcpServers\": {\r\n\t\t\"hwpx\": {\"command\": \"old\", \"disabled\": true, \"timeout\": 30}\r\n\t}\r\n}",
       "{\r\n\t\"mcpServers\": {\r\n\t\t\"hwpx\": {\r\n\t\t\t\"command\": \"/p/node.exe\",\r\n\t\t\t\"args\": [\r\n\t\t\t\t\"/p/hwpx/hwpx-mcp.mjs\"\r\n\t\t\t],\r\n\t\t\t\"disabled\": false,\r\n\t\t\t\"timeout\": 30\r\n\t\t}\r\n\t}\r\n}"},
      {"a new file", ConfigTarget::ClaudeDesktop, "",
       "{\n  \"mcpServers\": {\n    \"hwpx\": {\n      \"type\": \"stdio\",\n      \"command\": \"/p/node.exe\",\n      \"args\": [\n        \"/p/hwpx/hwpx-mcp.mjs\"\n      ]\n    }\n  }\n}\n"},
      {"codex after a final line feed", ConfigTarget::Codex, "model = \"x\"\n",
       "model = \"x\"\n\n[mcp_servers.hwpx]\ncommand = '/p/node.exe'\nargs = ['/p/hwpx/hwpx-mcp.mjs']\nstartup_timeout_sec = 60\n"},
      {"codex carries the teacher's keys and tables, not the old env",
       ConfigTarget::Codex,
       "[mcp_servers.hwpx]\r\ncommand = 'old'\r\nstartup_timeout_sec = 120\r\nenabled = false\r\n\r\n"
       "[mcp_servers.hwpx.env]\r\nA = '1'\r\n\r\n[mcp_servers.hwpx.tools]\r\nx = true\r\n\r\n[other]\r\ny = 1\r\n",
       "[mcp_servers.hwpx]\r\ncommand = '/p/node.exe'\r\nargs = ['/p/hwpx/hwpx-mcp.mjs']\r\nstartup_timeout_sec = 60\r\n"
       "enabled = false\r\n\r\n[mcp_servers.hwpx.tools]\r\nx = true\r\n\r\n[other]\r\ny = 1\r\n"},
  };
  for (const PutCase& c : cases) {
    fs::remove_all(home());
    if (!c.before.empty()) write_file(path(c.target), c.before);
    auto r = put_entries(c.target, dirs(), "hwpx", Json::parse(kWanted));
    ASSERT_TRUE(r) << c.what << ": " << registry_error_text(r.error());
    EXPECT_TRUE(r->changed) << c.what;
    EXPECT_EQ(r->path, path(c.target)) << c.what;
    EXPECT_EQ(r->backup.has_value(), !c.before.empty()) << c.what;
    EXPECT_EQ(read_file(path(c.target)), c.after) << c.what;
    // Putting the same entry again changes nothing and takes no backup.
    auto again = put_entries(c.target, dirs(), "hwpx", Json::parse(kWanted));
    ASSERT_TRUE(again) << c.what;
    EXPECT_FALSE(again->changed) << c.what;
    EXPECT_FALSE(again->backup) << c.what;
    EXPECT_EQ(backups(c.target), c.before.empty() ? 0u : 1u) << c.what;
  }
}

struct RemoveCase {
  const char* what;
  ConfigTarget target;
  std::string before;  // empty: no file
  std::string after;
  bool changed;
};

std::string many_members(int n) {
  std::string s = "{\"mcpServers\": {";
  for (int i = 0; i < n; ++i) s += "\"x\": {}, ";
  return s + "\"keep\": {}}}";
}

TEST_F(ServerEntries, RemoveTakesEveryEntryOfTheName) {
  const RemoveCase cases[] = {
      {"two of one name", ConfigTarget::ClaudeCode,
       "\xEF\xBB\xBF{\n  \"mcpServers\": {\n    \"x\": {},\n    \"keep\": {\"command\": \"k\"},\n    \"x\": {\"command\": \"y\"}\n  }\n}\n",
       "\xEF\xBB\xBF{\n  \"mcpServers\": {\n    \"keep\": {\"command\": \"k\"}\n  }\n}\n", true},
      {"every copy, past sixteen", ConfigTarget::Antigravity, many_members(17),
       "{\"mcpServers\": {\"keep\": {}}}", true},
      {"a name the file does not hold", ConfigTarget::ClaudeCode, "{\"mcpServers\": {\"keep\": {}}}",
       "{\"mcpServers\": {\"keep\": {}}}", false},
      {"a blank file", ConfigTarget::ClaudeDesktop, " \n", " \n", false},
      {"codex with its blank lines", ConfigTarget::Codex,
       "a = 1\n\n[mcp_servers.x]\ncommand = 'c'\n\n\n[mcp_servers.x.env]\nK = 'v'\n[mcp_servers.keep]\ncommand = 'k'\n",
       "a = 1\n\n[mcp_servers.keep]\ncommand = 'k'\n", true},
  };
  for (const RemoveCase& c : cases) {
    fs::remove_all(home());
    write_file(path(c.target), c.before);
    auto r = remove_entries(c.target, dirs(), "x");
    ASSERT_TRUE(r) << c.what << ": " << registry_error_text(r.error());
    EXPECT_EQ(r->changed, c.changed) << c.what;
    EXPECT_EQ(r->backup.has_value(), c.changed) << c.what;
    EXPECT_EQ(read_file(path(c.target)), c.after) << c.what;
  }
  fs::remove_all(home());
  auto absent = remove_entries(ConfigTarget::Codex, dirs(), "x");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->changed);
  EXPECT_FALSE(fs::exists(path(ConfigTarget::Codex)));
}

TEST_F(ServerEntries, SeveralNamesGoInOneWriteEachWithItsOwnResult) {
  struct Case {
    const char* what;
    ConfigTarget target;
    std::string before;
    std::string after;
    // Per name x, absent, y: "changed", "same" or the error text.
    std::vector<std::string> results;
  } cases[] = {
      {"json: both go, the absent one is no change", ConfigTarget::ClaudeCode,
       "{\n  \"mcpServers\": {\n    \"x\": {},\n    \"keep\": 1,\n    \"y\": {}, // y\n    \"x\": 2\n  }\n}\n",
       "{\n  \"mcpServers\": {\n    \"keep\": 1 // y\n  }\n}\n", {"changed", "same", "changed"}},
      // One name that cannot go keeps the whole file: no row may say a name went while the
      // agent still starts ours.
      {"json: the name in one of two server maps is refused, the file stays whole",
       ConfigTarget::ClaudeCode, "{\"mcpServers\": {\"y\": 1}, \"mcpServers\": {\"k\": 2}}",
       "{\"mcpServers\": {\"y\": 1}, \"mcpServers\": {\"k\": 2}}",
       {"같은 파일의 y 을(를) 뺄 수 없어 이 파일은 고치지 않았습니다",
        "같은 파일의 y 을(를) 뺄 수 없어 이 파일은 고치지 않았습니다",
        "설정 파일을 자리만 고칠 수 없는 꼴입니다(\"mcpServers\" 이(가) 두 번 적힘)"}},
      {"codex: a one-line server keeps the file whole", ConfigTarget::Codex,
       "[mcp_servers.x]\ncommand = 'c'\n\n[mcp_servers]\ny = { command = 'c' }\n",
       "[mcp_servers.x]\ncommand = 'c'\n\n[mcp_servers]\ny = { command = 'c' }\n",
       {"같은 파일의 y 을(를) 뺄 수 없어 이 파일은 고치지 않았습니다",
        "같은 파일의 y 을(를) 뺄 수 없어 이 파일은 고치지 않았습니다",
        "config.toml 을 자리만 고칠 수 없는 꼴입니다(y 을 한 줄 표로 적음)"}},
  };
  const std::vector<std::string> names = {"x", "absent", "y"};
  for (const Case& c : cases) {
    fs::remove_all(home());
    write_file(path(c.target), c.before);
    const auto results = remove_entries_each(c.target, dirs(), names);
    ASSERT_EQ(results.size(), names.size()) << c.what;
    for (size_t i = 0; i < names.size(); ++i) {
      const auto& r = results[i];
      const std::string got = !r ? registry_error_text(r.error()) : r->changed ? "changed" : "same";
      EXPECT_EQ(got, c.results[i]) << c.what << " · " << names[i];
    }
    EXPECT_EQ(read_file(path(c.target)), c.after) << c.what;
    const bool any = std::ranges::count(c.results, std::string("changed")) > 0;
    EXPECT_EQ(backups(c.target), any ? 1u : 0u) << c.what;
    if (any) {
      // One write, one backup, named alike in every changed result.
      EXPECT_EQ(read_file(*results[0]->backup), c.before) << c.what;
      if (results[2] && results[2]->changed) { EXPECT_EQ(results[2]->backup, results[0]->backup); }
    }
  }
}

TEST_F(ServerEntries, OneLineCodexServersAndBrokenJsonAreRefusedUntouched) {
  struct Case {
    ConfigTarget target;
    std::string text;
    std::string error;
  } cases[] = {
      {ConfigTarget::Codex, "[mcp_servers]\nx = { command = 'c' }\n",
       "config.toml 을 자리만 고칠 수 없는 꼴입니다(x 을 한 줄 표로 적음)"},
      {ConfigTarget::Codex, "mcp_servers.x.command = 'c'\n",
       "config.toml 을 자리만 고칠 수 없는 꼴입니다(x 을 한 줄 표로 적음)"},
      {ConfigTarget::ClaudeCode, "{\"mcpServers\": {\"x\": }", ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(home());
    write_file(path(c.target), c.text);
    auto put = put_entries(c.target, dirs(), "x", Json::parse(kWanted));
    auto removed = remove_entries(c.target, dirs(), "x");
    ASSERT_FALSE(put) << c.text;
    ASSERT_FALSE(removed) << c.text;
    if (!c.error.empty()) {
      EXPECT_EQ(registry_error_text(put.error()), c.error);
      EXPECT_EQ(registry_error_text(removed.error()), c.error);
    } else {
      EXPECT_TRUE(registry_error_text(put.error()).starts_with("설정 파일을 읽지 못했습니다: "));
    }
    EXPECT_EQ(read_file(path(c.target)), c.text);
    EXPECT_EQ(backups(c.target), 0u);
  }
}

TEST(EntrySame, ComparesOnlyTheFlavoursMembers) {
  struct Case {
    FileFlavour flavour;
    const char* existing;
    const char* wanted;
    bool same;
  } cases[] = {
      {FileFlavour::Json, R"({"type":"stdio","command":"c","args":["a"],"timeout":5})",
       R"({"type":"stdio","command":"c","args":["a"]})", true},
      {FileFlavour::Json, R"({"command":"c","args":["a"]})", R"({"type":"stdio","command":"c","args":["a"]})", false},
      {FileFlavour::Json, R"({"command":"c"})", R"({"command":"c","env":null})", true},
      {FileFlavour::Json, R"({"command":"c"})", R"({"command":"c","env":{}})", false},
      {FileFlavour::Json, R"({"command":"c","env":{"B":"2","A":"1"}})", R"({"command":"c","env":{"A":"1","B":"2"}})", true},
      {FileFlavour::Json, R"({"command":"c","args":["b","a"]})", R"({"command":"c","args":["a","b"]})", false},
      {FileFlavour::Json, R"({"command":"c","disabled":true})", R"({"command":"c"})", false},
      {FileFlavour::Json, R"({"command":"c","enabled":false})", R"({"command":"c"})", false},
      {FileFlavour::Json, R"({"command":"c","env":{"N":1.0}})", R"({"command":"c","env":{"N":1}})", true},
      {FileFlavour::AntigravityJson, R"({"command":"c","args":[],"disabled":false})", R"({"type":"stdio","command":"c","args":[]})", true},
      {FileFlavour::AntigravityJson, R"({"serverUrl":"https://h/mcp"})", R"({"url":"https://h/mcp"})", true},
      {FileFlavour::Toml, R"({"url":"https://h/mcp","http_headers":{"A":"b"}})", R"({"url":"https://h/mcp","headers":{"A":"b"}})", true},
      {FileFlavour::Toml, R"({"command":"c","startup_timeout_sec":60,"type":"x"})", R"({"type":"stdio","command":"c"})", true},
  };
  for (const Case& c : cases) {
    McpEntry e = entry_from_value("x", Json::parse(c.existing));
    EXPECT_EQ(entry_same(e, Json::parse(c.wanted), c.flavour), c.same) << c.existing << " ~ " << c.wanted;
  }
}

}  // namespace
}  // namespace vellumar::registry

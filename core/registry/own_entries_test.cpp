#include "core/registry/own_entries.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/registry/target_file.h"
#include "testsupport/temp_home.h"

namespace vellumar::registry {
namespace {

namespace fs = std::filesystem;
using testing::write_file;
using workspace::ConfigTarget;
using workspace::Version;

// A Windows-style local folder: the rules read "/" as "\" and ignore letter case.
const fs::path kLocal = "C:\\Users\\t\\AppData\\Local";

McpEntry entry(const std::string& name, const char* object) {
  return entry_from_value(name, Json::parse(object));
}

TEST(OwnEntries, PathTextsQuillforgeAndOwnRoots) {
  const std::vector<std::string> roots = {"c:\\users\\t\\appdata\\local\\programs\\hwpx-mcp\\",
                                          "c:\\users\\t\\appdata\\local\\programs\\vellumar-node\\"};
  struct Case {
    const char* object;
    std::vector<std::string> paths;
    bool quillforge;
    bool ours;
  } cases[] = {
      {R"({"command":"node","args":["-y","pkg@1","x/y"]})", {"node", "x/y"}, false, false},
      {R"({"args":["a\\b","plain"]})", {"a\\b"}, false, false},
      {R"({"command":"C:/Users/T/AppData/Local/Programs/VELLUMAR-NODE/node.exe","args":["s.mjs"]})",
       {"C:/Users/T/AppData/Local/Programs/VELLUMAR-NODE/node.exe"}, false, true},
      {R"({"command":"node","args":["C:\\Users\\t\\AppData\\Local\\Programs\\hwpx-mcp\\hwpx-mcp.mjs"]})",
       {"node", "C:\\Users\\t\\AppData\\Local\\Programs\\hwpx-mcp\\hwpx-mcp.mjs"}, false, true},
      // A folder whose name only begins like one of ours is not ours.
      {R"({"command":"C:\\Users\\t\\AppData\\Local\\Programs\\hwpx-mcp-old\\node.exe"})",
       {"C:\\Users\\t\\AppData\\Local\\Programs\\hwpx-mcp-old\\node.exe"}, false, false},
      {R"({"command":"C:\\Users\\t\\AppData\\Local\\Programs\\Quillforge\\node.exe"})",
       {"C:\\Users\\t\\AppData\\Local\\Programs\\Quillforge\\node.exe"}, true, false},
      {R"({"command":"node","args":["/opt/QUILLFORGE/docs.mjs"]})", {"node", "/opt/QUILLFORGE/docs.mjs"}, true, false},
      {R"({"url":"https://example.test/mcp"})", {}, false, false},
  };
  for (const Case& c : cases) {
    McpEntry e = entry("x", c.object);
    EXPECT_EQ(entry_path_args(e), c.paths) << c.object;
    EXPECT_EQ(entry_uses_quillforge(e), c.quillforge) << c.object;
    EXPECT_EQ(entry_is_ours(roots, e), c.ours) << c.object;
  }
}

TEST(OwnEntries, WhichEntriesLaunchWhichTool) {
  struct Case {
    const char* tool;
    const char* object;
    bool launches;
  } cases[] = {
      {"hwpx", R"({"command":"C:\\Users\\t\\AppData\\Local\\Programs\\vellumar-node\\node.exe","args":["C:\\Users\\t\\AppData\\Local\\Programs\\hwpx-mcp\\hwpx-mcp.mjs"]})", true},
      {"hwpx", R"({"command":"node","args":["C:/USERS/T/APPDATA/LOCAL/PROGRAMS/HWPX-MCP/HWPX-MCP.MJS"]})", true},
      {"hwpx", R"({"command":"node","args":["C:\\Users\\t\\AppData\\Local\\Programs\\docs-mcp\\docs-mcp.mjs"]})", false},
      {"hwpx", R"({"command":"npx","args":["-y","hwpx-mcp"]})", false},
      // The folder itself, without anything below it, is not a launch of the tool.
      {"hwpx", R"({"command":"C:\\Users\\t\\AppData\\Local\\Programs\\hwpx-mcp"})", false},
      {"law", R"({"command":"C:\\Users\\t\\AppData\\Local\\Programs\\vellumar-relay\\vellumar-cli.exe","args":["mcp","law"]})", true},
      {"law", R"({"command":"c:/users/t/appdata/local/programs/vellumar-relay/VELLUMAR-CLI.EXE","args":["mcp","law"]})", true},
      // The relay without the word law does not launch the law tool...
      {"law", R"({"command":"C:\\Users\\t\\AppData\\Local\\Programs\\vellumar-relay\\vellumar-cli.exe","args":["mcp","remote","pixellab"]})", false},
      // ...unless a path argument lies in the law tool's own folder.
      {"law", R"({"command":"C:\\Users\\t\\AppData\\Local\\Programs\\vellumar-relay\\vellumar-cli.exe","args":["C:\\Users\\t\\AppData\\Local\\Programs\\law-mcp\\law-mcp.mjs"]})", true},
      {"law", R"({"command":"C:\\Users\\t\\AppData\\Local\\Programs\\vellumar-relay\\vellumar-cli.exe","args":["mcp","LAW"]})", false},
      {"kakao-pc", R"({"command":"C:\\Users\\t\\AppData\\Local\\Programs\\kakao-pc\\python\\python.exe","args":["-m","kakao_pc_mcp"]})", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(entry_launches_tool(*tool_by_id(c.tool), entry("x", c.object), kLocal), c.launches)
        << c.tool << " " << c.object;
}

TEST(OwnEntries, AliasesInFileOrderSplitIntoOursAndOthers) {
  struct Case {
    const char* tool;
    ConfigTarget target;
    std::vector<std::pair<std::string, const char*>> entries;
    std::vector<std::string> ours;
    std::vector<std::string> others;
  } cases[] = {
      // Antigravity's current hwpx name is hwpx-mcp: an entry named hwpx is an alias there...
      {"hwpx", ConfigTarget::Antigravity,
       {{"hwpx", R"({"command":"node","args":["C:\\Users\\t\\AppData\\Local\\Programs\\hwpx-mcp\\hwpx-mcp.mjs"]})"},
        {"hwpx-mcp", R"({"command":"node","args":["C:\\Users\\t\\AppData\\Local\\Programs\\hwpx-mcp\\hwpx-mcp.mjs"]})"}},
       {"hwpx"}, {}},
      // ...and the current entry elsewhere, where hwpx-mcp is the alias.
      {"hwpx", ConfigTarget::ClaudeCode,
       {{"hwpx", R"({"command":"npx","args":["hwpx-server"]})"},
        {"hwpx-mcp", R"({"command":"npx","args":["hwpx-server"]})"}},
       {}, {"hwpx-mcp"}},
      {"docs", ConfigTarget::ClaudeCode,
       {{"quillforge-docs", R"({"command":"C:\\Program Files\\Quillforge\\node.exe","args":["docs.mjs"]})"},
        {"docs-mcp", R"({"command":"python","args":["-m","other_docs"]})"},
        {"my-docs", R"({"command":"node","args":["C:\\Users\\t\\AppData\\Local\\Programs\\docs-mcp\\docs-mcp.mjs"]})"},
        {"teacher", R"({"command":"node","args":["C:\\teacher\\tool.mjs"]})"}},
       {"quillforge-docs", "my-docs"}, {"docs-mcp"}},
      {"work-chrome", ConfigTarget::Codex,
       {{"chrome", R"({"command":"node","args":["C:\\x\\work-chrome.mjs"]})"}}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<McpEntry> entries;
    for (const auto& [name, object] : c.entries) entries.push_back(entry(name, object));
    AliasEntries got = find_alias_entries(*tool_by_id(c.tool), c.target, entries, kLocal);
    EXPECT_EQ(got.ours, c.ours) << c.tool;
    EXPECT_EQ(got.others, c.others) << c.tool;
  }
}

TEST(OwnEntries, PlainTokensOfOlderRemoteEntries) {
  const std::string_view address = "https://api.Pixel.test/mcp";
  struct Case {
    const char* object;
    std::optional<std::string> token;
  } cases[] = {
      {R"({"url":"https://api.pixel.test/mcp","headers":{"Authorization":"Bearer abc123"}})", "abc123"},
      {R"({"serverUrl":"HTTPS://API.PIXEL.TEST?x=1","headers":{"AUTHORIZATION":"  Bearer   t0k  "}})", "t0k"},
      {R"({"url":"https://api.pixel.test/mcp","http_headers":{"authorization":"raw-token"}})", "raw-token"},
      // A lower-case scheme word is taken whole, scheme word and all.
      {R"({"url":"https://api.pixel.test/mcp","headers":{"Authorization":"bearer abc"}})", "bearer abc"},
      {R"({"url":"https://api.pixel.test/mcp","headers":{"Authorization":"   "}})", std::nullopt},
      {R"({"url":"https://other.test/mcp","headers":{"Authorization":"Bearer abc"}})", std::nullopt},
      {R"({"url":"https://api.pixel.test/mcp","headers":{"Authorization":5}})", std::nullopt},
      {R"({"url":"https://api.pixel.test/mcp"})", std::nullopt},
      {R"({"url":5,"serverUrl":"https://api.pixel.test/mcp","headers":{"Authorization":"a"}})", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(remote_entry_parts(entry("pixellab", c.object), address), c.token) << c.object;
  EXPECT_EQ(remote_entry_parts(entry("p", cases[0].object), std::nullopt), std::nullopt);
  EXPECT_EQ(remote_host("https://Host.Test:8443/mcp?x"), "host.test:8443");
  EXPECT_EQ(remote_host("host.test/abc"), "host.test");
}

class ProgramVersion : public testing::TempHomeTest {};

TEST_F(ProgramVersion, FromTheFilesBesideTheProgram) {
  const fs::path r = root();
  write_file(r / "a" / "package.json", R"({"version":"2.3.4"})");
  write_file(r / "a" / "b" / "c" / "d" / "x.txt", "");
  write_file(r / "deep" / "package.json", R"({"version":"9.0.0"})");
  write_file(r / "num" / "package.json", R"({"version":2})");
  write_file(r / "py" / "python" / "Lib" / "site-packages" / "kakao_pc_mcp-1.5.0.dist-info" / "x", "");
  write_file(r / "py" / "BUILD.json", R"({"version":"1.4.0"})");
  write_file(r / "py2" / "BUILD.json", "\xEF\xBB\xBF{\"version\":\"3.1\"}");
  struct Case {
    std::string command;
    std::vector<std::string> args;
    std::optional<Version> version;
  } cases[] = {
      {"node", {"--x", (r / "a" / "b" / "c" / "d" / "s.mjs").string()}, Version{2, 3, 4}},
      {"node", {(r / "a" / "s.CJS").string()}, Version{2, 3, 4}},
      // Four folders below a package.json is too far.
      {"node", {(r / "deep" / "b" / "c" / "d" / "e" / "s.js").string()}, std::nullopt},
      {"node", {(r / "num" / "s.js").string()}, std::nullopt},
      {(r / "py" / "python" / "python.exe").string(), {"-u", "-m", "kakao_pc_mcp.server"}, Version{1, 5, 0}},
      {(r / "py2" / "python" / "Python3").string(), {"-m", "kakao_pc_mcp"}, Version{3, 1, 0}},
      {(r / "py" / "python" / "python.exe").string(), {"kakao_pc_mcp"}, std::nullopt},
      {"node", {"server"}, std::nullopt},
  };
  for (const Case& c : cases) {
    McpEntry e = entry("x", "{}");
    e.command = c.command;
    e.args = c.args;
    EXPECT_EQ(entry_program_version(e), c.version) << c.command;
  }
}

}  // namespace
}  // namespace vellumar::registry

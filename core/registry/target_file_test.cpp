#include "core/registry/target_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/registry/config_io.h"
#include "testsupport/temp_home.h"

namespace vellumar::registry {
namespace {

using workspace::ConfigTarget;
using workspace::FileFlavour;
namespace fs = std::filesystem;

class ReadTargetTest : public testing::TempHomeTest {
 protected:
  workspace::KnownDirs dirs() const { return {home(), roaming(), local()}; }
  fs::path code_file() const { return home() / ".claude.json"; }
  fs::path codex_file() const { return home() / ".codex" / "config.toml"; }
};

TEST_F(ReadTargetTest, ReportsTheFileStateAndEntries) {
  struct Case {
    const char* what;
    ConfigTarget target;
    std::string bytes;
    bool bom, crlf;
    std::vector<std::string> names;
    std::optional<std::string> error;
  } cases[] = {
      {"byte-order mark only", ConfigTarget::ClaudeCode, "\xEF\xBB\xBF", true, false, {}, {}},
      {"empty file", ConfigTarget::ClaudeCode, "", false, false, {}, {}},
      {"white space only", ConfigTarget::ClaudeCode, " \r\n ", false, true, {}, {}},
      {"comment and trailing comma", ConfigTarget::ClaudeCode,
       "{ // mine\n \"mcpServers\": {\"a\": {}, \"b\": 1,},\n}", false, false, {"a", "b"}, {}},
      {"not utf-8", ConfigTarget::ClaudeCode, "{\"a\": \"\xFF\"}", false, false, {},
       "설정 파일을 읽지 못했습니다: UTF-8 이 아닙니다"},
      {"broken json", ConfigTarget::ClaudeCode, "{\n\"a\": x}", false, false, {},
       "설정 파일을 읽지 못했습니다: JSON 을 읽지 못했습니다(2 째 줄 6 째 칸)"},
      {"top level not an object", ConfigTarget::ClaudeCode, "[1]", false, false, {},
       "설정 파일을 읽지 못했습니다: 맨 바깥이 { } 가 아닙니다"},
      {"server map not an object", ConfigTarget::ClaudeCode, "{\"mcpServers\": []}", false, false,
       {}, {}},
      {"codex with crlf", ConfigTarget::Codex,
       "model = 'm'\r\n[mcp_servers.a]\r\ncommand = 'x'\r\n[mcp_servers.b.env]\r\nK = 'v'\r\n"
       "[mcp_servers.a.env]\r\n",
       false, true, {"a", "b"}, {}},
      {"codex header right after a byte-order mark", ConfigTarget::Codex,
       "\xEF\xBB\xBF[mcp_servers.a]\ncommand = 'x'\n", true, false, {"a"}, {}},
  };
  for (const auto& c : cases) {
    const fs::path file = c.target == ConfigTarget::Codex ? codex_file() : code_file();
    testing::write_file(file, c.bytes);
    const TargetFile t = read_target(c.target, dirs());
    EXPECT_EQ(t.path, file) << c.what;
    EXPECT_TRUE(t.exists) << c.what;
    EXPECT_EQ(t.bytes, c.bytes.size()) << c.what;
    EXPECT_EQ(t.bom, c.bom) << c.what;
    EXPECT_EQ(t.crlf, c.crlf) << c.what;
    std::vector<std::string> names;
    for (const auto& e : t.entries) names.push_back(e.name);
    EXPECT_EQ(names, c.names) << c.what;
    EXPECT_EQ(t.error, c.error) << c.what;
    fs::remove(file);
  }
}

TEST_F(ReadTargetTest, AbsentFileIsNoError) {
  const TargetFile t = read_target(ConfigTarget::Antigravity, dirs());
  EXPECT_EQ(t.label, "Antigravity");
  EXPECT_EQ(t.path, home() / ".gemini" / "config" / "mcp_config.json");
  EXPECT_FALSE(t.exists);
  EXPECT_EQ(t.bytes, 0u);
  EXPECT_FALSE(t.error);
}

TEST(EntryFromValue, FillsFieldsFromTheServerObject) {
  const Json v = Json::parse(R"({"command": "npx", "args": ["-y", 3, true, {"a": 1}],
      "env": {"B": "secret", "A": "x"}, "url": "https://user:pw@10.0.0.5:8443/mcp?x=1",
      "disabled": false, "enabled": false})");
  const McpEntry e = entry_from_value("s", v);
  EXPECT_EQ(e.name, "s");
  EXPECT_EQ(e.command, "npx");
  EXPECT_EQ(e.args, (std::vector<std::string>{"-y", "3", "true", "{\"a\":1}"}));
  EXPECT_EQ(e.env_keys, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(e.url_host, "10.0.0.5:8443");
  EXPECT_TRUE(e.disabled);
  EXPECT_EQ(e.raw(), v);

  const McpEntry bare = entry_from_value("a", Json::object());
  EXPECT_FALSE(bare.command);
  EXPECT_TRUE(bare.args.empty());
  EXPECT_FALSE(bare.url_host);
  EXPECT_FALSE(bare.disabled);

  const McpEntry server_url =
      entry_from_value("g", Json::parse(R"({"url": 5, "serverUrl": "http://h:1", "command": 1})"));
  EXPECT_EQ(server_url.url_host, "h:1");
  EXPECT_FALSE(server_url.command);
  EXPECT_TRUE(entry_from_value("d", Json::parse(R"({"disabled": true})")).disabled);
  EXPECT_FALSE(entry_from_value("d", Json::parse(R"({"disabled": "true"})")).disabled);
}

TEST(UrlHost, KeepsHostAndPort) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://h", "h"},         {"http://h:80/x", "h:80"}, {"h:1/x", "h:1"},
      {"ws://a@b@c/d", "c"},      {"https://h#f", "h"},      {"https://h?q=a/b", "h"},
      {"", ""},                   {"https:///x", ""},        {"x://u@", ""},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(url_host(url), host) << url;
}

TEST(ParseEntries, ReadsCodexTables) {
  auto only_env = parse_entries(FileFlavour::Toml, "[mcp_servers.x.env]\nKEY = \"v\"\n");
  ASSERT_TRUE(only_env);
  ASSERT_EQ(only_env->size(), 1u);
  EXPECT_EQ((*only_env)[0].name, "x");
  EXPECT_FALSE((*only_env)[0].command);
  EXPECT_TRUE((*only_env)[0].env_keys.empty());
  EXPECT_EQ((*only_env)[0].raw(), Json::object());

  auto full = parse_entries(FileFlavour::Toml,
                            "[mcp_servers.x]\ncommand = 'c'\nargs = ['-y', 2]\nenabled = false\n"
                            "[mcp_servers.x.env]\nKEY = \"v\"\n[mcp_servers.x.tools.a]\nt = 1\n");
  ASSERT_TRUE(full);
  ASSERT_EQ(full->size(), 1u);
  const McpEntry& e = (*full)[0];
  EXPECT_EQ(e.command, "c");
  EXPECT_EQ(e.args, (std::vector<std::string>{"-y", "2"}));
  EXPECT_EQ(e.env_keys, (std::vector<std::string>{"KEY"}));
  EXPECT_TRUE(e.disabled);
  EXPECT_EQ(e.raw().dump(),
            R"({"command":"c","args":["-y",2],"enabled":false,"env":{"KEY":"v"},"tools":{"a":{"t":1}}})");
}

// Every form Codex starts a server from is an entry: tables, dotted keys (quoted parts decoded)
// and inline tables, under [mcp_servers] or at the top level.
TEST(ParseEntries, ReadsCodexServersInEveryFormCodexReads) {
  struct Case {
    const char* what;
    std::string text;
    std::string entries;  // name: raw members, one per entry
  } cases[] = {
      {"escaped dotted keys under the map",
       "[mcp_servers]\n\"hw\\u0070x\".command = 'N'\n\"hw\\u0070x\".args = ['H']\n",
       R"(hwpx: {"command":"N","args":["H"]})"},
      {"escaped dotted keys at the top level",
       "mcp_servers.\"hw\\u0070x\".command = 'N'\n\n[profile]\nx = 1\n", R"(hwpx: {"command":"N"})"},
      {"an inline table under the map, then a table",
       "[mcp_servers]\nhwpx = { command = 'N', env = { K = 'v' } }\n[mcp_servers.t]\ncommand = 'c'\n",
       R"(hwpx: {"command":"N","env":{"K":"v"}} t: {"command":"c"})"},
      {"the whole map inline", "mcp_servers = { a = { command = 'x' } }\n", R"(a: {"command":"x"})"},
      {"a dotted env key in the main table",
       "[mcp_servers.x]\ncommand = 'c'\nenv.KEY = 'v'\n", R"(x: {"command":"c","env":{"KEY":"v"}})"},
      {"a one-line server with a deeper table",
       "[mcp_servers]\nx.command = 'c'\n[mcp_servers.x.env]\nK = '1'\n", R"(x: {"command":"c","env":{"K":"1"}})"},
  };
  for (const Case& c : cases) {
    auto entries = parse_entries(FileFlavour::Toml, c.text);
    ASSERT_TRUE(entries) << c.what;
    std::string got;
    for (const McpEntry& e : *entries) got += (got.empty() ? "" : " ") + e.name + ": " + e.raw().dump();
    EXPECT_EQ(got, c.entries) << c.what;
  }
}

// The agents read a string holding a lone surrogate escape; so does the program, and the file
// does not become unreadable for one teacher's entry.
TEST(ParseEntries, ALoneSurrogateEscapeIsReadAsTheAgentsReadIt) {
  auto entries = parse_entries(
      FileFlavour::Json,
      R"({"mcpServers": {"mine": {"command": "x\ud800", "args": ["\udc00", "\ud83d\ude00"]}, "a\ud800": {}}})");
  ASSERT_TRUE(entries) << registry_error_text(entries.error());
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].command, "x\xEF\xBF\xBD");
  EXPECT_EQ((*entries)[0].args, (std::vector<std::string>{"\xEF\xBF\xBD", "\xF0\x9F\x98\x80"}));
  EXPECT_EQ((*entries)[1].name, "a\xEF\xBF\xBD");
}

TEST(ParseEntries, ServerThatIsNotAnObjectKeepsOnlyItsName) {
  auto entries = parse_entries(FileFlavour::Json, R"({"mcpServers": {"a": 5}})");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].name, "a");
  EXPECT_FALSE((*entries)[0].command);
  EXPECT_EQ((*entries)[0].raw(), Json::object());
  EXPECT_EQ(entry_by_name(*entries, "a"), &(*entries)[0]);
  EXPECT_EQ(entry_by_name(*entries, "A"), nullptr);
}

TEST(CheckUtf8, GivesTextOrTheReadError) {
  EXPECT_EQ(check_utf8(""), std::string());
  EXPECT_EQ(check_utf8("한글"), std::string("한글"));
  for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "a\xE3\x80", "\xF5\x80\x80\x80"}) {
    auto r = check_utf8(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(registry_error_text(r.error()), "설정 파일을 읽지 못했습니다: UTF-8 이 아닙니다");
  }
}

// A scripted sequence of read outcomes and the waits between them.
struct Script {
  std::vector<FileRead> reads;
  size_t calls = 0;
  std::vector<int> waits;
  ConfigBytes run(const fs::path& path) {
    return read_config_retry(
        path, [&](const fs::path&) { return reads[std::min(calls++, reads.size() - 1)]; },
        [&](std::chrono::milliseconds d) { waits.push_back(static_cast<int>(d.count())); });
  }
};

TEST(ReadConfigRetry, RetriesAsOtherProgramsReplaceFiles) {
  testing::TempDir dir;
  const fs::path in_folder = dir.path() / "f.json";
  const fs::path no_folder = dir.path() / "missing" / "f.json";
  const FileRead ok{FileRead::Status::ok, "b", {}};
  const FileRead gone{FileRead::Status::not_found, {}, {}};
  const FileRead locked{FileRead::Status::failed, {}, "잠김"};
  struct Case {
    const char* what;
    fs::path path;
    std::vector<FileRead> reads;
    ConfigBytes expected;
    size_t calls;
    std::vector<int> waits;
  } cases[] = {
      {"read at once", in_folder, {ok}, std::optional<std::string>("b"), 1, {}},
      {"appears on the second look", in_folder, {gone, ok}, std::optional<std::string>("b"), 2, {40}},
      {"absent twice", in_folder, {gone, gone}, std::optional<std::string>(), 2, {40}},
      {"parent folder missing", no_folder, {gone}, std::optional<std::string>(), 1, {}},
      {"not found after a failed read", in_folder, {locked, gone}, std::optional<std::string>(), 2,
       {80}},
      {"unlocked on the sixth read", in_folder, {locked, locked, locked, locked, locked, ok},
       std::optional<std::string>("b"), 6, {80, 80, 80, 80, 80}},
      {"six failures", in_folder, {locked}, std::unexpected(std::string("잠김")), 6,
       {80, 80, 80, 80, 80, 80}},
  };
  for (auto& c : cases) {
    Script s{c.reads};
    EXPECT_EQ(s.run(c.path), c.expected) << c.what;
    EXPECT_EQ(s.calls, c.calls) << c.what;
    EXPECT_EQ(s.waits, c.waits) << c.what;
  }
}

TEST(ReadConfigRetry, ReadsRealFiles) {
  testing::TempDir dir;
  testing::write_file(dir.path() / "f", std::string("a\0b", 3));
  EXPECT_EQ(read_config_retry(dir.path() / "f"),
            ConfigBytes(std::optional<std::string>(std::string("a\0b", 3))));
  EXPECT_EQ(read_config_retry(dir.path() / "none" / "f"), ConfigBytes(std::optional<std::string>()));
}

}  // namespace
}  // namespace vellumar::registry

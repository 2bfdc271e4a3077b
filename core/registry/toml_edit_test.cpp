#include "core/registry/toml_edit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/registry/config_check.h"
#include "core/registry/toml_body.h"
#include "core/registry/toml_tables.h"

namespace vellumar::registry {
namespace {

const std::string kBomText = "\xEF\xBB\xBF";

TEST(TomlLines, CutsAtLineFeedsAndSeesCarriageReturns) {
  const auto lines = toml_lines("a\r\nb\nc");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "a");
  EXPECT_EQ(lines[0].end, 1u);
  EXPECT_EQ(lines[0].next, 3u);
  EXPECT_EQ(lines[1].start, 3u);
  EXPECT_EQ(lines[2].end, 6u);
  EXPECT_EQ(lines[2].next, 6u);
  EXPECT_EQ(toml_lines("a\n").size(), 1u);
  EXPECT_TRUE(toml_lines("").empty());
}

TEST(TomlTables, RecognisesHeadersOnly) {
  using Keys = std::vector<std::vector<std::string>>;
  struct Case {
    std::string text;
    Keys keys;
  } cases[] = {
      {"[mcp_servers.x]", {{"mcp_servers", "x"}}},
      {"  [ mcp_servers . \"my.server\" ] # c", {{"mcp_servers", "my.server"}}},
      {"[mcp_servers.'a b']", {{"mcp_servers", "a b"}}},
      {"[mcp_servers.x] y = 1", {}},
      {"[[arr]]\n[[arr]", {{"arr"}}},
      {"[a..b]\n[]", {}},
      {"s = \"\"\"\n[mcp_servers.x]\n\"\"\"\n[t]", {{"t"}}},
      {"s = '''\n[mcp_servers.x]\n'''\n[t]", {{"t"}}},
      {"s = \"\"\"one line\"\"\"\n[t]", {{"t"}}},
      {"# quote with \"\"\" or '''\n[t]", {{"t"}}},
      {"a = \"it'''s\" # \"\"\"\nb = 'x\"\"\"'\n[t]", {{"t"}}},
      {"s = \"\"\"a\\\"\"\"\n[hidden]\n\"\"\"\n[t]", {{"t"}}},
      {"s = \"\"\"a\"\"\"\"\"\n[t]", {{"t"}}},
      {"s = '''a''' + '''\n[hidden]\n'''\n[t]", {{"t"}}},
      // Keys are decoded as TOML reads them.
      {"[mcp_servers.\"hw\\u0070x\"]", {{"mcp_servers", "hwpx"}}},
      {"[\"mcp_\\U00000073ervers\" .\t\"\\\"q\\\\\"]", {{"mcp_servers", "\"q\\"}}},
      {"[mcp_servers.'hw\\u0070x']", {{"mcp_servers", "hw\\u0070x"}}},
      {"[ 'a.b' . \"c]d\" . e ]", {{"a.b", "c]d", "e"}}},
      {"[[ mcp_servers . \"x\" ]] # c", {{"mcp_servers", "x"}}},
      {"[mcp_servers.\"bad\\uZZZZ\"]\n[mcp_servers.\"x\"y]\n[mcp_servers.\"\"]\n[mcp_servers.\"\"\"x\"\"\"]", {}},
      {"[mcp_servers.\"open]", {}},
  };
  for (const auto& c : cases) {
    Keys got;
    for (const auto& t : toml_tables(toml_lines(c.text))) got.push_back(t.keys);
    EXPECT_EQ(got, c.keys) << c.text;
  }
  const auto tables = toml_tables(toml_lines("[a]\nk = 1\n\n# c\n[b]\n[c]\n"));
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].last, 1u);
  EXPECT_EQ(tables[1].last, tables[1].header);
}

TEST(TomlOneLineCheck, RefusesServersWrittenOnOneLine) {
  struct Case {
    std::string text;
    bool refused;
  } cases[] = {
      {"mcp_servers.x = { command = \"c\" }\n", true},
      {"mcp_servers.y = { command = \"c\" }\n", false},
      {"mcp_servers.x.command = \"c\"\n[t]\n", true},
      {"[mcp_servers]\nx = { command = \"c\" }\n", true},
      {"[mcp_servers]\n\"x\" = { command = \"c\" }\n", true},
      {"[mcp_servers]\nx.command = \"c\"\n", true},
      {"[mcp_servers]\ny = { command = \"c\" }\n", false},
      {"[mcp_servers.x]\ncommand = \"c\"\n", false},
      {"[t]\nmcp_servers.x = 1\n", false},
      {"mcp_servers = { x = { command = \"c\" } }\n", true},
      {"mcp_servers = { y = { command = \"c\" } }\n", false},
      {"mcp_servers = { x = \n", true},
      {kBomText + "mcp_servers.x = 1\n", true},
      {"mcp_servers.\"\\u0078\" = { command = \"c\" }\n", true},
      {"[mcp_servers]\n'x' . command = \"c\"\n", true},
      {"[mcp_servers]\n\"\\u0078\" = { command = \"c\" }\n", true},
      {"note = \"\"\"\nmcp_servers.x = 1\n\"\"\"\n[mcp_servers]\ns = '''\nx = 1\n'''\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(toml_one_line_check(c.text, "x"), c.refused) << c.text;
  EXPECT_EQ(registry_error_text(toml_one_line_error("x")),
            "config.toml 을 자리만 고칠 수 없는 꼴입니다(x 을 한 줄 표로 적음)");
}

TEST(TomlReadBody, ReadsPairsIntoJson) {
  struct Case {
    std::string body;
    std::string json;
  } cases[] = {
      {"command = \"npx\"\nargs = [\"-y\", 'pkg', ] # c\n", R"({"command":"npx","args":["-y","pkg"]})"},
      {"env = { KEY = \"v\", \"B C\" = 'w' }\n", R"({"env":{"KEY":"v","B C":"w"}})"},
      {"a = 1_000\nb = -3\nc = 1.5\nd = +inf\ne = nan\nf = true\ng = 1979-05-27\n",
       R"({"a":1000,"b":-3,"c":1.5,"d":null,"e":null,"f":true,"g":"1979-05-27"})"},
      {"s = \"t\\u00e9\\U0001F600\\q\\n\"\n", "{\"s\":\"t\xC3\xA9\xF0\x9F\x98\x80q\\n\"}"},
      {"m = \"\"\"a\n\"b\"\"\"\nl = '''x\\y'''\n", R"({"m":"a\n\"b","l":"x\\y"})"},
      // Dotted keys as TOML reads them, their parts decoded as in headers.
      {"a.b = 1\nk = 1\nk = 2\na . c = 3\n", R"({"a":{"b":1,"c":3},"k":2})"},
      {"\"hw\\u0070x\".command = 'c'\n\"hw\\u0070x\" . args = ['a']\n",
       R"({"hwpx":{"command":"c","args":["a"]}})"},
      {"'a.b'.\"c\" = 1\nx = { y.z = 2 }\n", R"({"a.b":{"c":1},"x":{"y":{"z":2}}})"},
      {"d = 1979-05-27 07:32:00 # local\ne = 1979-05-27\n",
       R"({"d":"1979-05-27 07:32:00","e":"1979-05-27"})"},
      {"a = 1\nbad = \"\\uZZZZ\"\nc = 3\n", R"({"a":1})"},
      {"a = 1\nb = 'open\n", R"({"a":1})"},
      {"a = 1\n= 2\n", R"({"a":1})"},
      {"a = [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]"
       "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]\n",
       "{}"},
  };
  for (const auto& c : cases) EXPECT_EQ(toml_read_body(c.body).dump(), c.json) << c.body;
}

TEST(TomlValue, WritesEachKindOfValue) {
  struct Case {
    Json value;
    std::string toml;
  } cases[] = {
      {nullptr, "''"},
      {true, "true"},
      {5, "5"},
      {1.5, "1.5"},
      {"abc", "'abc'"},
      {"", "''"},
      {"it's", "\"it's\""},
      {"C:\\Users\\t\\tool.exe", "'C:\\Users\\t\\tool.exe'"},
      {"a\nb", "\"a\\nb\""},
      {"\x01", "\"\\u0001\""},
      {"\x7f", "\"\\u007f\""},
      {"한글", "'한글'"},
      {Json::array({1, "a"}), "[1, 'a']"},
      {Json::object(), "{  }"},
      {Json::parse(R"({"A B":1,"k":"v"})"), "{ \"A B\" = 1, k = 'v' }"},
  };
  for (const auto& c : cases) EXPECT_EQ(toml_value(c.value), c.toml) << c.value.dump();
  EXPECT_EQ(toml_key("abc-_1"), "abc-_1");
  EXPECT_EQ(toml_key("a b"), "\"a b\"");
  EXPECT_EQ(toml_key("a.b"), "\"a.b\"");
  EXPECT_EQ(toml_key(""), "\"\"");
}

TEST(TomlServerTable, WritesOwnedKeys) {
  EXPECT_EQ(toml_server_table("x", Json::parse(R"({"type":"stdio","command":"c","args":["-y"],
                                                   "env":{"K":"v"}})"), "\n"),
            "[mcp_servers.x]\ncommand = 'c'\nargs = ['-y']\nenv = { K = 'v' }\n"
            "startup_timeout_sec = 60");
  EXPECT_EQ(toml_server_table("x", Json::parse(R"({"command":"c","args":[],"env":{}})"), "\r\n"),
            "[mcp_servers.x]\r\ncommand = 'c'\r\nstartup_timeout_sec = 60");
  EXPECT_EQ(toml_server_table("my server", Json::parse(R"({"type":"http","url":"https://h/mcp",
                                                           "headers":{"Authorization":"Bearer t"}})"),
                              "\n"),
            "[mcp_servers.\"my server\"]\nurl = 'https://h/mcp'\n"
            "http_headers = { Authorization = 'Bearer t' }");
  EXPECT_EQ(toml_server_table("a.b", Json::object(), "\n"), "[mcp_servers.\"a.b\"]");
}

const std::string B = "[mcp_servers.x]\ncommand = 'c'\nstartup_timeout_sec = 60";

struct PutCase {
  const char* what;
  std::string input;
  std::string expected;
};

TEST(TomlPutServer, PlacesTheTableKeepingOtherLines) {
  const Json entry = {{"command", "c"}};
  const std::string crlf_block = "[mcp_servers.x]\r\ncommand = 'c'\r\nstartup_timeout_sec = 60";
  const PutCase cases[] = {
      {"empty text", "", B + "\n"},
      {"one final line feed", "a = 1\n", "a = 1\n\n" + B + "\n"},
      {"no final line feed", "a = 1", "a = 1\n\n" + B + "\n"},
      {"already a blank line", "a = 1\n\n", "a = 1\n\n" + B + "\n"},
      {"crlf", "a = 1\r\n", "a = 1\r\n\r\n" + crlf_block + "\r\n"},
      {"line ends only", "\n", "\n" + B + "\n"},
      {"replacing, carrying over and keeping tools",
       "[a]\nk = 1\n\n[mcp_servers.x]\ncommand = 'old'\nenabled = false\nstartup_timeout_sec = 120\n"
       "\n[mcp_servers.x.env]\nK = 'v'\n\n[mcp_servers.x.tools]\nt = 1\n\n# tail\n[z]\n",
       "[a]\nk = 1\n\n" + B + "\nenabled = false\n\n[mcp_servers.x.tools]\nt = 1\n\n# tail\n[z]\n"},
      {"foreign table in between",
       "[mcp_servers.x]\ncommand = 'old'\n\n[other]\nq = 1\n\n[mcp_servers.x.env]\nK = 'v'\n\n[end]\n",
       B + "\n\n[other]\nq = 1\n\n[end]\n"},
      {"multi-line values carried or dropped whole",
       "[mcp_servers.x]\ncommand = 'old'\nargs = [\n  'a',\n  'b',\n]\nnote = \"\"\"\n[fake]\nx = [\n\"\"\"\n"
       "enabled = false # mine\n",
       B + "\nnote = \"\"\"\n[fake]\nx = [\n\"\"\"\nenabled = false # mine\n"},
      {"byte-order mark before the header", kBomText + "[mcp_servers.x]\ncommand = 'old'\n",
       kBomText + B + "\n"},
      {"byte-order mark, no table yet", kBomText + "model = 'm'\n", kBomText + "model = 'm'\n\n" + B + "\n"},
      {"the table twice becomes one, nothing of either lost",
       "[mcp_servers.x]\ncommand='a'\nk = 1\n[mcp_servers.x]\ncommand='b'\nk = 2\nm = 3\n",
       B + "\nk = 1\nm = 3\n"},
      {"a comment that mentions triple quotes hides nothing",
       "# write \"\"\" for long text\n[mcp_servers.x]\ncommand = 'old'\n",
       "# write \"\"\" for long text\n" + B + "\n"},
      {"other servers stay", "[mcp_servers.y]\ncommand = 'y'\n\n[mcp_servers.x]\ncommand = 'o'\n",
       "[mcp_servers.y]\ncommand = 'y'\n\n" + B + "\n"},
      {"a header written with an escape is the same table",
       "[mcp_servers.\"\\u0078\"]\ncommand = 'old'\nk = 1\n\n[z]\n", B + "\nk = 1\n\n[z]\n"},
      {"quoted parts with blanks around the dots, and an escaped deeper table",
       "[ mcp_servers . 'x' ]\ncommand = 'old'\n[\"mcp_servers\".\"\\U00000078\".env]\nK = 'v'\n", B + "\n"},
      {"a literal string keeps its reverse solidus: another server",
       "[mcp_servers.'\\u0078']\ncommand = 'o'\n", "[mcp_servers.'\\u0078']\ncommand = 'o'\n\n" + B + "\n"},
  };
  for (const auto& c : cases) {
    auto out = toml_put_server(c.input, "x", entry);
    ASSERT_TRUE(out) << c.what << ": " << registry_error_text(out.error());
    EXPECT_EQ(*out, c.expected) << c.what;
  }
}

TEST(TomlPutServer, RefusesAServerMapWrittenAsOneInlineTable) {
  auto out = toml_put_server("mcp_servers = { y = { command = 'y' } }\n", "x", Json{{"command", "c"}});
  ASSERT_FALSE(out);
  EXPECT_EQ(registry_error_text(out.error()),
            "config.toml 을 자리만 고칠 수 없는 꼴입니다(mcp_servers 을 한 줄 표로 적음)");
}

TEST(TomlPutServer, RefusesAnOldValueItCannotCarryWhole) {
  for (const std::string text : {"[mcp_servers.x]\ncommand = 'old'\nbad = [1,\n",
                                 "[mcp_servers.x]\ncommand = 'old' extra = 1\n",
                                 "[mcp_servers.x]\nk = \"\\uZZ\"\n"}) {
    auto out = toml_put_server(text, "x", Json{{"command", "c"}});
    ASSERT_FALSE(out) << text;
    EXPECT_EQ(out.error(), RegistryError::shape(
                               "config.toml 을 자리만 고칠 수 없는 꼴입니다(x 의 값을 끝까지 읽지 못함)"));
  }
}

TEST(TomlRemoveServer, CutsTablesAndTheBlankLinesAfterThem) {
  const PutCase cases[] = {
      {"blank lines after go", "a = 1\n\n[mcp_servers.x]\ncommand = 'c'\n\n\n[b]\n", "a = 1\n\n[b]\n"},
      {"comment after stays", "[mcp_servers.x]\ncommand = 'c'\n# note\n[b]\n", "# note\n[b]\n"},
      {"last table of a file ending in blank lines", "a = 1\n\n[mcp_servers.x]\ncommand = 'c'\n\n\n",
       "a = 1\n\n"},
      {"scattered tables",
       "[mcp_servers.x]\ncommand = 'c'\n\n[o]\nq = 1\n\n[mcp_servers.x.env]\nK = 'v'\r\n  \n[e]\n",
       "[o]\nq = 1\n\n[e]\n"},
      {"other servers stay", "[mcp_servers.xy]\nc = 1\n[mcp_servers.x]\nc = 2\n", "[mcp_servers.xy]\nc = 1\n"},
      {"absent name", "[mcp_servers.y]\nc = 1\n", "[mcp_servers.y]\nc = 1\n"},
      {"byte-order mark kept", kBomText + "[mcp_servers.x]\nc = 1\n[y]\n", kBomText + "[y]\n"},
      {"escaped and quoted headers of the server",
       "[mcp_servers.\"\\u0078\"]\nc = 1\n\n[o]\n[ mcp_servers . 'x' . env ]\nK = 'v'\n", "[o]\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(toml_remove_server(c.input, "x"), c.expected) << c.what;
}

}  // namespace
}  // namespace vellumar::registry

namespace vellumar::registry {
namespace {

// The check the writer makes before it renames a new config.toml into place.
TEST(TomlConfigCheck, APartTheReaderCannotFinishMustStandUnchanged) {
  struct Case {
    const char* what;
    std::string before, after;
    std::optional<std::string> refusal;
  } cases[] = {
      {"both read whole", "[a]\nk = 1\n", "[a]\nk = 2\n[b]\n", std::nullopt},
      {"an unreadable part left as it was", "[a]\nk = [1,\n[b]\nx = 1\n", "[a]\nk = [1,\n[b]\nx = 2\n",
       std::nullopt},
      {"an unreadable part changed", "[a]\nk = [1,\n[b]\n", "[a]\nenabled = false\nk = [1,\n[b]\n",
       "config.toml 3 째 줄을 읽지 못함"},
      {"a value cut in two", "[analytics]\ntags = [\n  \"enabled = true\",\n]\n",
       "[analytics]\ntags = [\n  enabled = false\n]\n", "config.toml 2 째 줄을 읽지 못함"},
      {"a key before the first table", "model = 'm'\n", "model = 'm\n[mcp_servers.x]\n",
       "config.toml 1 째 줄을 읽지 못함"},
  };
  for (const Case& c : cases) EXPECT_EQ(toml_config_check()(c.before, c.after), c.refusal) << c.what;
}

}  // namespace
}  // namespace vellumar::registry

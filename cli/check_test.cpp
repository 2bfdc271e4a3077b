// check, status and doctor through the console program, on test profiles.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/connect_fixture.h"
#include "testsupport/json_text.h"
#include "testsupport/run_program.h"

namespace vellumar::cli {
namespace {
using vellumar::testing::json_string;

namespace fs = std::filesystem;
using testing::Profile;
using vellumar::testing::run_program;
using vellumar::testing::write_file;

class CheckCommands : public vellumar::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    p.emplace(root() / "profile");
  }
  vellumar::testing::ProgramRun cli(std::vector<std::string> args) {
    args.push_back("--profile");
    args.push_back(p->home().string());
    return run_program(VELLUMAR_CLI_PATH, args);
  }

  // Installed tools and four agent files that show every row state.
  void fill() {
    p->agents_present();
    p->install_node();
    p->install_hwpx("1.2.0");
    p->install_docs("2.0.0");
    p->install_python_tool("claude-hands");
    p->install_python_tool("kakao-pc");
    write_file(p->tool("kakao-pc") / "BUILD.json", R"({"version":"1.4.0"})");
    write_file(p->script("work-chrome", "work-chrome.mjs"), "// chrome\n");
    fs::create_directories(p->local() / "Packages" / "Claude_abc");

    const std::string node = p->node();
    const std::string hwpx = p->script("hwpx-mcp", "hwpx-mcp.mjs");
    const std::string hands = p->python("claude-hands");
    write_file(p->claude_code(), fmt::format(R"({{
  "mcpServers": {{
    "hwpx": {{"type": "stdio", "command": {}, "args": [{}]}},
    "claude-hands": {{"command": {}, "args": ["-m", "claude_hands.server"], "disabled": true}},
    "kakao-pc": {{"command": {}, "args": ["-m", "kakao_pc_mcp"]}},
    "docs": {{"command": "C:/Users/t/AppData/Local/Programs/Quillforge/node.exe", "args": ["C:/Users/t/AppData/Local/Programs/Quillforge/docs.mjs"]}},
    "hands": {{"command": {}, "args": ["-m", "claude_hands.server"]}},
    "notion": {{"command": "npx", "args": ["-y", "notion-mcp"]}}
  }},
  "projects": {{
    "/home/t/수업": {{"mcpServers": {{"hwpx": {{"command": {}, "args": [{}]}}, "mine": {{"command": "x"}}}}}},
    "/home/t/other": {{"mcpServers": {{}}}}
  }}
}}
)", json_string(node), json_string(hwpx), json_string(hands), json_string(p->python("kakao-pc")),
                                             json_string(hands), json_string(node), json_string(hwpx)));
    std::string agy = fmt::format(
        "\xEF\xBB\xBF{{\r\n  \"mcpServers\": {{\r\n"
        "    \"hwpx-mcp\": {{\"command\": {}, \"args\": [{}]}},\r\n"
        "    \"hwpx\": {{\"command\": {}, \"args\": [{}]}},\r\n"
        "    \"docs\": {{\"command\": \"/usr/lib/Node_Modules/docs/bin.js\"}}\r\n"
        "  }}\r\n}}\r\n",
        json_string(node), json_string(p->script("hwpx-mcp", "missing.mjs")), json_string(node),
        json_string(hwpx));
    agy.resize(1234567, ' ');
    write_file(p->antigravity(), agy);
    write_file(p->codex(), "\xFF\xFE");
  }

  std::optional<Profile> p;
};

// A byte count as the report writes it, in groups of three digits (the file's size depends on
// how long the profile's paths are, and on Windows on their escaped backslashes).
std::string grouped(std::uintmax_t n) {
  std::string digits = std::to_string(n);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

TEST_F(CheckCommands, CheckShowsEveryTargetRowByRow) {
  fill();
  auto run = cli({"check"});
  const std::string programs = p->programs().string();
  const std::string expected = fmt::format(
      "VELLUMAR 2.1.5 — AI 연결 설정 점검(읽기만 합니다)\n"
      "\n"
      "깔린 도구 ({})\n"
      // Korean letters take two columns: the third column lines up on a terminal.
      "  hwpx         한글 문서    1.2.0\n"
      "  claude-hands 창 조작      있음\n"
      "  kakao-pc     카카오톡     1.4.0\n"
      "  docs         문서·엑셀    2.0.0\n"
      "  law          법령         없음\n"
      "  work-chrome  업무 크롬    있음\n"
      "  vellumar-node 담는 node    있음\n"
      "\n"
      "Claude Code — {} ({} 바이트, LF)\n"
      "  hwpx         됨 · 1.2.0\n"
      // Claude Code starts an entry whatever its "disabled" says.
      "  claude-hands 됨 · 같은 도구가 다른 이름으로도 있음: hands\n"
      "  kakao-pc     됨 · 1.4.0\n"
      "  docs         다른 곳을 가리킴(Quillforge)\n"
      "  law          없음(고르는 도구)\n"
      "  work-chrome  없음(고르는 도구)\n"
      "  남의 항목 2개: hands, notion\n"
      "  프로젝트 /home/t/수업 에서 뜨는 우리 연결: hwpx\n"
      "  Quillforge 가 넣은 것으로 보임: docs\n"
      "\n"
      "Claude 데스크톱 — 설정 파일이 아직 없음 ({})\n"
      "  스토어(MSIX)판: 앱이 읽는 이 사본을 봅니다(%APPDATA%\\Claude 쪽 파일은 앱이 읽지 않음)\n"
      "  hwpx         없음\n"
      "  claude-hands 없음\n"
      "  kakao-pc     없음\n"
      "  docs         없음\n"
      "  law          없음(고르는 도구)\n"
      "  work-chrome  없음(고르는 도구)\n"
      "\n"
      "Antigravity — {} (1,234,567 바이트, CRLF · BOM)\n"
      "  hwpx-mcp     띄울 파일이 없음: {} · 1.2.0 · 같은 도구가 다른 이름으로도 있음: hwpx\n"
      "  claude-hands 없음\n"
      "  kakao-pc     없음\n"
      "  docs         다른 곳을 가리킴(npm 전역판)\n"
      "  law          없음(고르는 도구)\n"
      "  work-chrome  없음(고르는 도구)\n"
      "  남의 항목 1개: hwpx\n"
      "\n"
      "Codex — {} (2 바이트, LF)\n"
      "  읽지 못함: 설정 파일을 읽지 못했습니다: UTF-8 이 아닙니다\n"
      "\n"
      "결과: 실패 — 읽지 못한 설정 파일이 있습니다(고치지 않았습니다)\n",
      programs, p->claude_code().string(), grouped(fs::file_size(p->claude_code())),
      p->claude_desktop().string(), p->antigravity().string(),
      p->script("hwpx-mcp", "missing.mjs"), p->codex().string());
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.code, 2);
}

TEST_F(CheckCommands, StatusSummarisesAndTheCodeFollowsTheWorstTarget) {
  fill();
  // Codex readable again, with every required tool of ours: the other targets decide.
  const std::string node = p->node();
  write_file(p->codex(), fmt::format(
      "[mcp_servers.hwpx]\ncommand = '{}'\nargs = ['{}']\n\n"
      "[mcp_servers.claude-hands]\ncommand = '{}'\nargs = ['-m', 'claude_hands.server']\n\n"
      "[mcp_servers.kakao-pc]\ncommand = '{}'\nargs = ['-m', 'kakao_pc_mcp']\n\n"
      // Codex starts a server written inline under the map as it starts a table's.
      "[mcp_servers]\ndocs = {{ command = '{}', args = ['{}'] }}\n",
      node, p->script("hwpx-mcp", "hwpx-mcp.mjs"), p->python("claude-hands"),
      p->python("kakao-pc"), node, p->script("docs-mcp", "docs-mcp.mjs")));
  auto run = cli({"status"});
  EXPECT_NE(run.out.find("Claude Code — "), std::string::npos);
  EXPECT_NE(run.out.find("  우리 도구 3/6 · 남의 항목 2\n  Quillforge 가 넣은 것으로 보임: docs\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  우리 도구 0/6 · 남의 항목 0\n\nAntigravity"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(fmt::format("Codex — {} ({} 바이트, LF)\n  우리 도구 4/6 · 남의 항목 0\n",
                                     p->codex().string(), grouped(fs::file_size(p->codex())))),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(run.out.ends_with("\n결과: 일부 — 빠지거나 두 번 든 도구가 있습니다\n")) << run.out;
  EXPECT_EQ(run.code, 1);

  // Only Codex present and complete: optional tools missing do not count.
  fs::remove(p->claude_code());
  fs::remove_all(p->home() / ".claude");
  fs::remove_all(p->roaming() / "Claude");
  fs::remove_all(p->local() / "Packages");
  fs::remove_all(p->home() / ".gemini");
  run = cli({"status"});
  EXPECT_NE(run.out.find("Claude Code — 이 PC 에 없음\n\nClaude 데스크톱 — 이 PC 에 없음\n\n"
                         "Antigravity — 이 PC 에 없음\n\nCodex"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(run.out.ends_with("\n결과: 됨\n")) << run.out;
  EXPECT_EQ(run.code, 0);
}

// A folder where a tool's package.json belongs cannot be read: the tool has no version, and
// the report comes as usual.
TEST_F(CheckCommands, AFolderInPlaceOfAPackageFileGivesNoVersion) {
  fill();
  fs::remove(p->tool("hwpx-mcp") / "package.json");
  fs::create_directories(p->tool("hwpx-mcp") / "package.json");
  for (const char* command : {"check", "status"}) {
    SCOPED_TRACE(command);
    auto run = cli({command});
    EXPECT_LE(run.code, 2);  // a report's code, not an abort
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Claude Code — "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("1.2.0"), std::string::npos) << run.out;
  }
}

TEST_F(CheckCommands, AnAgentWithoutItsFileLacksEveryRequiredTool) {
  fs::create_directories(p->home() / ".codex");
  auto run = cli({"check"});
  EXPECT_NE(run.out.find(fmt::format("Codex — 설정 파일이 아직 없음 ({})\n  hwpx         없음\n",
                                     p->codex().string())),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.code, 1);
}

TEST_F(CheckCommands, CheckJsonHasTheRecordKeysInOrder) {
  fill();
  auto run = cli({"check", "--json"});
  EXPECT_EQ(run.code, 2);
  auto j = nlohmann::ordered_json::parse(run.out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << run.out;
  EXPECT_EQ(j["tools"][0].dump(),
            fmt::format(R"({{"tool":"hwpx","label":"한글 문서","dir":{},"installed":true,"version":"1.2.0"}})",
                        json_string(p->tool("hwpx-mcp").string())));
  EXPECT_EQ(j["tools"][4]["version"], nullptr);
  EXPECT_EQ(j["node"], true);
  ASSERT_EQ(j["targets"].size(), 4u);
  const auto& code = j["targets"][0];
  std::vector<std::string> keys;
  for (const auto& [k, v] : code.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"target", "label", "path", "app_present", "exists",
                                            "bytes", "bom", "crlf", "entries", "error", "rows",
                                            "others", "quillforge", "projects"}));
  EXPECT_EQ(code["target"], "claude-code");
  EXPECT_EQ(code["entries"][1].dump(),
            fmt::format(R"({{"name":"claude-hands","command":{},"args":["-m","claude_hands.server"],"env_keys":[],"url_host":null,"disabled":false}})",
                        json_string(p->python("claude-hands"))));
  EXPECT_EQ(code["rows"][1].dump(),
            R"({"tool":"claude-hands","label":"창 조작","name":"claude-hands","required":true,"state":"ok","version":null,"duplicates":["hands"],"stale":["hands"]})");
  EXPECT_EQ(code["rows"][3].dump(),
            R"({"tool":"docs","label":"문서·엑셀","name":"docs","required":true,"state":"elsewhere","owner":"Quillforge","version":null,"duplicates":[],"stale":[]})");
  EXPECT_EQ(code["rows"][4]["required"], false);
  EXPECT_EQ(code["others"].dump(), R"(["hands","notion"])");
  EXPECT_EQ(code["quillforge"].dump(), R"(["docs"])");
  EXPECT_EQ(code["projects"].dump(), R"([{"project":"/home/t/수업","name":"hwpx"}])");
  const auto& agy = j["targets"][2];
  EXPECT_EQ(agy["bom"], true);
  EXPECT_EQ(agy["crlf"], true);
  EXPECT_EQ(agy["bytes"], 1234567);
  EXPECT_EQ(agy["rows"][0]["state"], "broken-path");
  EXPECT_EQ(agy["rows"][0]["path"], p->script("hwpx-mcp", "missing.mjs"));
  EXPECT_EQ(j["targets"][3]["error"], "설정 파일을 읽지 못했습니다: UTF-8 이 아닙니다");
  EXPECT_EQ(j["targets"][3]["rows"][0]["state"], "missing");
}

TEST_F(CheckCommands, DoctorStartsEveryInstalledTool) {
  p->install_node();
  p->install_relay();
  p->install_hwpx("1.2.0");
  p->install_docs("2.0.0");
  p->install_python_tool("claude-hands");
  vellumar::testing::ScopedEnv users_path("PATH", Profile::path_program(p->python("kakao-pc")));
  write_file(p->script("law-mcp", "law-mcp.mjs"), "// law\n");
  write_file(p->script("work-chrome", "work-chrome.mjs"), "// fine\n");

  auto run = cli({"doctor"});
  auto ms = [](const std::string& out, const std::string& name) {
    auto at = out.find(name);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  };
  EXPECT_TRUE(run.out.starts_with("VELLUMAR 2.1.5 — 도구 진단\n")) << run.out;
  EXPECT_TRUE(ms(run.out, "  hwpx         1.2.0    뜸 · hwpx-mcp.mjs 1.0.0 · 도구 2개 · ").ends_with(" ms"))
      << run.out;
  EXPECT_NE(run.out.find("  claude-hands          뜸 · claude_hands.server 1.0.0 · 도구 2개 · "),
            std::string::npos);
  EXPECT_NE(run.out.find("  kakao-pc              뜸 · kakao_pc_mcp 1.0.0 · 도구 2개 · "), std::string::npos);
  EXPECT_NE(run.out.find("  docs         2.0.0    뜸 · docs-mcp.mjs 1.0.0 · 도구 2개 · "), std::string::npos);
  EXPECT_NE(run.out.find("  law                   뜸 · mcp-law 1.0.0 · 도구 2개 · "), std::string::npos);
  EXPECT_TRUE(run.out.ends_with("  work-chrome           글 확인됨(띄우지 않음)\n")) << run.out;
  EXPECT_EQ(run.code, 0);

  // Without the user's PATH the tool that relies on it fails; a broken script fails its check.
  write_file(p->script("work-chrome", "work-chrome.mjs"), "let x = SYNTAX-ERROR\n");
  run = cli({"doctor", "--bare"});
  EXPECT_TRUE(run.out.starts_with("VELLUMAR 2.1.5 — 도구 진단(PATH 에 Python·Node 없이)\n")) << run.out;
  EXPECT_NE(run.out.find("  kakao-pc              인사에 답이 없습니다\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  claude-hands          뜸 · "), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("  work-chrome           node --check 실패: SyntaxError: Unexpected token\n"))
      << run.out;
  EXPECT_EQ(run.code, 2);
}

TEST_F(CheckCommands, DoctorJsonAndMissingTools) {
  p->install_hwpx("1.2.0");  // no Node runtime to start it
  write_file(p->script("docs-mcp", "docs-mcp.mjs"), "");
  auto run = cli({"doctor", "--json"});
  EXPECT_EQ(run.code, 2);
  auto j = nlohmann::ordered_json::parse(run.out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << run.out;
  EXPECT_EQ(j[0].dump(),
            fmt::format(R"({{"tool":"hwpx","label":"한글 문서","installed":true,"version":"1.2.0","hello":null,"error":{}}})",
                        json_string("띄울 프로그램이 없음: " + p->node())));
  EXPECT_EQ(j[1].dump(),
            R"({"tool":"claude-hands","label":"창 조작","installed":false,"version":null,"hello":null,"error":"깔려 있지 않음"})");

  // Only tools missing: code 1, and the hello record in full.
  fs::remove_all(p->programs());
  p->install_node();
  p->install_hwpx("1.2.0");
  run = cli({"doctor", "--json"});
  EXPECT_EQ(run.code, 1);
  j = nlohmann::ordered_json::parse(run.out, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << run.out;
  auto hello = j[0]["hello"];
  ASSERT_TRUE(hello.is_object()) << run.out;
  std::vector<std::string> keys;
  for (const auto& [k, v] : hello.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "version", "tools", "ms"}));
  EXPECT_EQ(hello["name"], "hwpx-mcp.mjs");
  EXPECT_EQ(hello["tools"], 2);
  EXPECT_EQ(j[0]["error"], nullptr);
}

}  // namespace
}  // namespace vellumar::cli

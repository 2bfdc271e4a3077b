// register, module and disconnect through the console program, on test profiles.
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/connect_fixture.h"
#include "testsupport/json_text.h"
#include "testsupport/run_program.h"

namespace vellumar::cli {
namespace {
using vellumar::testing::json_string;

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::Profile;
using vellumar::testing::read_file;
using vellumar::testing::run_program;
using vellumar::testing::write_file;

class ConnectCommands : public vellumar::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    p.emplace(root() / "profile");
  }
  vellumar::testing::ProgramRun cli(std::vector<std::string> args, bool profile = true) {
    if (profile) {
      args.push_back("--profile");
      args.push_back(p->home().string());
    }
    return run_program(VELLUMAR_CLI_PATH, args);
  }
  // The one backup beside a file.
  std::string backup_of(const fs::path& file) {
    for (const auto& e : fs::directory_iterator(file.parent_path()))
      if (e.path().filename().string().starts_with(file.filename().string() + ".bak-vellumar-"))
        return e.path().string();
    return "";
  }
  std::optional<Profile> p;
};

TEST_F(ConnectCommands, RegisterWritesRowByTargetAndTool) {
  fs::create_directories(p->home() / ".gemini");
  write_file(p->claude_code(), "{}\n");
  p->install_node();
  p->install_hwpx("1.2.0");
  auto run = cli({"register", "hwpx"});
  EXPECT_EQ(run.out, fmt::format("Claude Code      hwpx         연결됨 (백업: {})\n"
                                 "Claude 데스크톱      hwpx         그 AI 가 이 프로필에 없음\n"
                                 "Antigravity      hwpx-mcp     연결됨 (백업: 새 파일)\n"
                                 "Codex            hwpx         그 AI 가 이 프로필에 없음\n",
                                 backup_of(p->claude_code())));
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(read_file(p->antigravity()).find("\"hwpx-mcp\""), std::string::npos);

  // Two tools into one existing file in one run: one backup, named on both lines.
  write_file(p->claude_code(), "{}\n");
  fs::remove(backup_of(p->claude_code()));
  p->install_docs("2.0.0");
  run = cli({"register", "all", "--target", "code"});
  const std::string backup = backup_of(p->claude_code());
  EXPECT_NE(run.out.find(fmt::format("Claude Code      hwpx         연결됨 (백업: {})\n", backup)), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(fmt::format("Claude Code      docs         연결됨 (백업: {})\n", backup)), std::string::npos)
      << run.out;
  fs::remove_all(p->tool("docs-mcp"));

  run = cli({"register", "hwpx", "--target", "antigravity", "--json"});
  EXPECT_EQ(run.out, "[\n  {\n    \"target\": \"antigravity\",\n    \"tool\": \"hwpx\",\n"
                     "    \"outcome\": {\n      \"result\": \"same\"\n    }\n  }\n]\n");
  EXPECT_EQ(run.code, 0);

  // A foreign entry of a higher version stays; a missing tool and an unreadable file are rows.
  write_file(p->root_dir() / "other" / "package.json", R"({"version":"9.0.0"})");
  write_file(p->claude_code(),
             fmt::format(R"({{"mcpServers": {{"docs": {{"command": "node", "args": [{}]}}}}}})",
                         json_string((p->root_dir() / "other" / "s.mjs").string())));
  p->install_docs("2.0.0");
  write_file(p->antigravity(), "{");
  run = cli({"register", "all", "--json"});
  EXPECT_EQ(run.code, 2);
  auto rows = ordered_json::parse(run.out, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << run.out;
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_EQ(rows[3].dump(),
            R"j({"target":"code","tool":"docs","outcome":{"result":"kept","decision":"더 높은 버전 9.0.0 있음(그대로 둠)"}})j");
  EXPECT_EQ(rows[1].dump(), R"({"target":"code","tool":"claude-hands","outcome":{"result":"not-installed"}})");
  EXPECT_EQ(rows[12]["target"], "antigravity");
  EXPECT_EQ(rows[12]["tool"], "hwpx");
  EXPECT_TRUE(rows[12]["error"].get<std::string>().starts_with("설정 파일을 읽지 못했습니다: ")) << rows[12];
  EXPECT_EQ(rows[18].dump(), R"({"target":"codex","tool":"hwpx","outcome":{"result":"no-app"}})");
  run = cli({"register", "all"});
  EXPECT_NE(run.out.find("\nAntigravity      hwpx-mcp     실패: 설정 파일을 읽지 못했습니다: "), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\nClaude Code      docs         더 높은 버전 9.0.0 있음(그대로 둠)\n"), std::string::npos)
      << run.out;
}

// The entries written for the node tools and the law tool's launcher name one Node runtime: the
// one the platform names, and the one the launcher then starts.
TEST_F(ConnectCommands, TheNodeToolsAndTheLawLauncherShareOneRuntime) {
  write_file(p->claude_code(), "{}\n");
  p->install_node();
  p->install_hwpx("1.2.0");
  write_file(p->script("law-mcp", "law-mcp.mjs"), "// law\n");
  fs::create_directories(fs::path(p->relay()).parent_path());
  fs::copy_file(VELLUMAR_CLI_PATH, p->relay());
  auto run = cli({"register", "all", "--target", "code", "--json"});
  auto rows = ordered_json::parse(run.out, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << run.out;
  std::map<std::string, std::string> results;
  for (const auto& row : rows) results[row["tool"]] = row["outcome"]["result"];
  EXPECT_EQ(results["hwpx"], "wrote") << run.out;
  EXPECT_EQ(results["law"], "wrote") << run.out;

  auto config = ordered_json::parse(read_file(p->claude_code()));
  EXPECT_EQ(config["mcpServers"]["hwpx"]["command"], p->node());
  const ordered_json& law = config["mcpServers"]["law"];
  ASSERT_EQ(law["command"], p->relay());
  std::vector<std::string> args = law["args"].get<std::vector<std::string>>();
  // Started the way the agent starts it, the launcher finds the same runtime.
  auto started = run_program(law["command"].get<std::string>(), args,
                             {.stdin_bytes = R"({"jsonrpc":"2.0","id":1,"method":"initialize"})" "\n"});
  EXPECT_EQ(started.err, "");
  EXPECT_NE(started.out.find(R"("name":"law-mcp.mjs")"), std::string::npos) << started.out;
}

TEST_F(ConnectCommands, RegisterJsonOfAFirstWrite) {
  fs::create_directories(p->home() / ".codex");
  p->install_node();
  p->install_hwpx("1.2.0");
  auto run = cli({"register", "hwpx", "--target", "codex", "--json"});
  EXPECT_EQ(run.out, fmt::format("[\n  {{\n    \"target\": \"codex\",\n    \"tool\": \"hwpx\",\n    \"outcome\": {{\n"
                                 "      \"result\": \"wrote\",\n      \"decision\": \"연결됨\",\n"
                                 "      \"written\": {{\n        \"path\": {},\n        \"backup\": null,\n"
                                 "        \"changed\": true\n      }}\n    }}\n  }}\n]\n",
                                 json_string(p->codex().string())));
  EXPECT_EQ(read_file(p->codex()),
            fmt::format("[mcp_servers.hwpx]\ncommand = '{}'\nargs = ['{}']\nstartup_timeout_sec = 60\n",
                        p->node(), p->script("hwpx-mcp", "hwpx-mcp.mjs")));
}

// A header whose quoted key is written with an escape names the same server: it is replaced in
// place, never joined by a second table of that name.
TEST_F(ConnectCommands, RegisterReplacesATableWhoseHeaderIsWrittenWithAnEscape) {
  fs::create_directories(p->home() / ".codex");
  p->install_node();
  p->install_hwpx("1.2.0");
  write_file(p->codex(), "model = 'm'\n\n[mcp_servers.\"hw\\u0070x\"]\ncommand = 'old'\nenabled = true\n\n[tail]\n");
  auto run = cli({"register", "hwpx", "--target", "codex"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(read_file(p->codex()),
            fmt::format("model = 'm'\n\n[mcp_servers.hwpx]\ncommand = '{}'\nargs = ['{}']\n"
                        "startup_timeout_sec = 60\nenabled = true\n\n[tail]\n",
                        p->node(), p->script("hwpx-mcp", "hwpx-mcp.mjs")));
}

TEST_F(ConnectCommands, RegisterRefusals) {
  struct Case {
    std::vector<std::string> args;
    bool profile;
    std::string out;
  } cases[] = {
      {{"register", "hwpx"}, false,
       "register 는 어디에 쓸지 적어야 합니다: --profile <폴더>(임시 프로필) 또는 --real(이 PC 의 실제 설정 파일).\n"},
      {{"register", "hwpx", "--real"}, true, "--profile 과 --real 은 같이 쓸 수 없습니다.\n"},
      {{"register"}, true, "모르는 도구입니다:  (hwpx · claude-hands · kakao-pc · docs · law · work-chrome · all)\n"},
      {{"register", "HWPX"}, true, "모르는 도구입니다: HWPX (hwpx · claude-hands · kakao-pc · docs · law · work-chrome · all)\n"},
      {{"register", "docs", "--target", "gemini"}, true, "모르는 AI 입니다: gemini (code · desktop · antigravity · codex)\n"},
      {{"module", "add", "playwright", "--target", "gemini"}, true,
       "모르는 AI 입니다: gemini (code · desktop · antigravity · codex)\n"},
      {{"module", "add", "playwright"}, false,
       "어디에 할지 적어야 합니다: --profile <폴더>(임시 프로필) 또는 --real(이 PC).\n"},
      {{"module", "remove", "filesystem"}, true,
       "module add <playwright|filesystem> (--profile <폴더> | --real) [--folder <허용 폴더>]… [--target …]\n"},
      {{"module", "add", "nope"}, true,
       "module add <playwright|filesystem> (--profile <폴더> | --real) [--folder <허용 폴더>]… [--target …]\n"},
      {{"disconnect"}, false, "어디에 할지 적어야 합니다: --profile <폴더>(임시 프로필) 또는 --real(이 PC).\n"},
  };
  for (const Case& c : cases) {
    auto run = cli(c.args, c.profile);
    EXPECT_EQ(run.out, c.out) << c.args[0];
    EXPECT_EQ(run.code, 2) << c.args[0];
  }
  EXPECT_FALSE(fs::exists(p->claude_code()));
}

TEST_F(ConnectCommands, RegisterAllOnThisPcGivesTwentyFourRows) {
  auto run = cli({"register", "all", "--real", "--json"}, false);
  auto rows = ordered_json::parse(run.out, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << run.out;
  ASSERT_EQ(rows.size(), 24u);
  const char* targets[] = {"code", "desktop", "antigravity", "codex"};
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(rows[i]["target"], targets[i / 6]) << i;
  EXPECT_EQ(rows[5]["tool"], "work-chrome");
  EXPECT_EQ(run.code, 0);
}

TEST_F(ConnectCommands, ModuleAdd) {
  p->agents_present();
  p->install_node();
  write_file(p->programs() / "vellumar-node" / "node_modules" / "npm" / "bin" / "npx-cli.js", "");
  const std::string folder = (p->root_dir() / "school").string();
  auto run = cli({"module", "add", "filesystem", "--folder", "", "--folder", folder, "--target", "code"});
  EXPECT_EQ(run.out, "Claude Code      filesystem   적음\n");
  EXPECT_EQ(run.code, 0);
  auto written = ordered_json::parse(read_file(p->claude_code()));
  EXPECT_EQ(written["mcpServers"]["filesystem"]["args"].dump(),
            fmt::format(R"([{},"-y","@modelcontextprotocol/server-filesystem",{}])",
                        json_string((p->programs() / "vellumar-node" / "node_modules" / "npm" / "bin" / "npx-cli.js").string()),
                        json_string(folder)));

  run = cli({"module", "add", "filesystem", "--target", "code", "--json"});
  EXPECT_EQ(run.out, "[\n  {\n    \"target\": \"code\",\n    \"outcome\": null,\n"
                     "    \"text\": \"실패: 파일 폴더 접근은 허용할 폴더를 하나 이상 골라야 합니다\"\n  }\n]\n");
  EXPECT_EQ(run.code, 2);

  // The remote module needs the relay and its token.
  p->install_relay();
  run = cli({"module", "add", "pixellab"});
  EXPECT_EQ(run.out,
            "Claude Code      pixellab     토큰이 보관소에 없어 적지 않음(secret set remote/<이름>)\n"
            "Claude 데스크톱      pixellab     토큰이 보관소에 없어 적지 않음(secret set remote/<이름>)\n"
            "Antigravity      pixellab     토큰이 보관소에 없어 적지 않음(secret set remote/<이름>)\n"
            "Codex            pixellab     토큰이 보관소에 없어 적지 않음(secret set remote/<이름>)\n");
  EXPECT_EQ(run.code, 0);
  write_file(p->claude_code(), R"({"mcpServers": {"pixellab": {"url": "https://api.pixellab.ai/mcp", "headers": {"Authorization": "Bearer s3cret"}}}})");
  run = cli({"module", "add", "pixellab", "--target", "code", "--json"});
  auto rows = ordered_json::parse(run.out, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << run.out;
  EXPECT_EQ(rows[0]["outcome"]["result"], "migrated");
  EXPECT_EQ(rows[0]["text"], "평문 토큰을 보관소로 옮기고 중계로 바꿈");
  EXPECT_EQ(rows[0]["outcome"]["written"]["path"], p->claude_code().string());
  EXPECT_EQ(rows[0]["outcome"]["written"]["changed"], true);
  EXPECT_EQ(read_file(vault() / "remote" / "pixellab"), "s3cret");
  EXPECT_EQ(read_file(p->claude_code()).find("s3cret"), std::string::npos);
  run = cli({"module", "add", "pixellab", "--target", "code"});
  EXPECT_EQ(run.out, "Claude Code      pixellab     이미 연결됨\n");
}

TEST_F(ConnectCommands, DisconnectRemovesOursAndOnRequestTheFolders) {
  p->install_node();
  p->install_hwpx("1.2.0");
  const std::string before = fmt::format(
      R"({{"mcpServers": {{"mine": {{"command": "x"}}, "hwpx": {{"command": {}, "args": [{}]}}}}}})",
      json_string(p->node()), json_string(p->script("hwpx-mcp", "hwpx-mcp.mjs")));
  write_file(p->claude_code(), before);
  auto run = cli({"disconnect", "--with-tools"});
  EXPECT_EQ(run.out, "○ Claude Code · hwpx" + std::string(13, ' ') + "연결 뺌(고치기 전 백업 남김)\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(read_file(p->claude_code()), R"({"mcpServers": {"mine": {"command": "x"}}})");
  EXPECT_TRUE(fs::exists(p->tool("hwpx-mcp")));

  run = cli({"disconnect", "--with-tools", "yes", "--json"});
  EXPECT_EQ(run.out,
            "[\n  {\n    \"stage\": \"disconnect\",\n    \"what\": \"Claude Code\",\n    \"status\": \"kept\",\n"
            "    \"text\": \"VELLUMAR 가 넣은 연결이 없음\"\n  },\n"
            "  {\n    \"stage\": \"disconnect\",\n    \"what\": \"도구 폴더 · hwpx-mcp\",\n    \"status\": \"ok\",\n"
            "    \"text\": \"지움\"\n  },\n"
            "  {\n    \"stage\": \"disconnect\",\n    \"what\": \"도구 폴더 · vellumar-node\",\n    \"status\": \"ok\",\n"
            "    \"text\": \"지움\"\n  }\n]\n");
  EXPECT_FALSE(fs::exists(p->tool("hwpx-mcp")));

  // A file that cannot be read: code 1, and the folders stay.
  p->install_node();
  write_file(p->claude_code(), "{");
  run = cli({"disconnect", "--with-tools", "1"});
  EXPECT_TRUE(run.out.starts_with(fmt::format("× Claude Code{}{} — 설정 파일을 읽지 못했습니다: ", std::string(20, ' '),
                                              p->claude_code().string())))
      << run.out;
  EXPECT_TRUE(run.out.ends_with(
      "\n- 도구 폴더" + std::string(26, ' ') + "연결을 다 빼지 못해 도구 폴더는 그대로 둠 — AI 프로그램을 모두 닫고 다시 누르세요\n"))
      << run.out;
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(fs::exists(p->node()));
}

// A note in a block comment over two lines after the server's comma: the cut keeps the note
// whole, the tool folders go as asked, and the file reads as before but for the server. The
// paths are written as JSON strings, as an agent writes them (Windows paths hold backslashes).
TEST_F(ConnectCommands, DisconnectPastABlockCommentAfterTheComma) {
  p->install_node();
  p->install_hwpx("1.2.0");
  write_file(p->claude_code(),
             fmt::format("{{\n  \"mcpServers\": {{\n    \"hwpx\": {{\"command\": {}, \"args\": [{}]}}, "
                         "/* note\n more */\n    \"mine\": {{\"command\": \"x\"}}\n  }}\n}}\n",
                         ordered_json(p->node()).dump(),
                         ordered_json(p->script("hwpx-mcp", "hwpx-mcp.mjs")).dump()));
  auto run = cli({"disconnect", "--with-tools", "yes"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(run.out.starts_with("○ Claude Code · hwpx")) << run.out;
  EXPECT_EQ(read_file(p->claude_code()),
            "{\n  \"mcpServers\": {\n    /* note\n more */\n    \"mine\": {\"command\": \"x\"}\n  }\n}\n");
  EXPECT_FALSE(fs::exists(p->tool("hwpx-mcp")));
  EXPECT_FALSE(fs::exists(p->node()));
}

}  // namespace
}  // namespace vellumar::cli

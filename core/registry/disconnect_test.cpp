/*
 * Runs disconnect_all against configuration files, agent files and tool folders laid out in a
 * temporary home, then checks both the rows it returns and the bytes left on disk. The fixture
 * supplies the paths, and its fill() builds the large scene that two of the tests share; the
 * others write just the files they need. Rows are mostly compared as whole lists, so their order
 * counts: configurations first, then agent files, then tool folders. A failing row from the
 * earlier stages must hold back the folder stage, and several tests check that the folders are
 * still there. Some tests run the removal twice to show that the second run finds nothing left to
 * take out.
 */
#include "core/registry/disconnect.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "core/registry/agent_files.h"
#include "core/registry/launch.h"
#include "core/registry/tools.h"
#include "testsupport/json_text.h"
#include "testsupport/temp_home.h"

namespace vellumar::registry {
namespace {

namespace fs = std::filesystem;
using testing::json_string;
using testing::read_file;
using testing::write_file;
using workspace::SetupStep;

// Builds an expected row with the stage filled in, so whole lists can be compared with ==.
SetupStep row(std::string what, std::string status, std::string text) {
  return SetupStep{"disconnect", std::move(what), std::move(status), std::move(text)};
}

// Counts by name prefix, each match adding one to n. The parent folder must exist, or the iterator
// throws.
size_t backups_beside(const fs::path& file) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    n += e.path().filename().string().starts_with(file.filename().string() + ".bak-vellumar-");
  return n;
}

// The paths hang off the temporary home, roaming and local folders, so the configurations these
// tests write and edit are the ones placed there.
class Disconnect : public testing::TempHomeTest {
 protected:
  workspace::KnownDirs dirs() const { return {home(), roaming(), local()}; }
  fs::path programs() const { return programs_dir(local()); }
  std::string node() const { return node_program(local()).string(); }
  fs::path claude_code() const { return home() / ".claude.json"; }
  fs::path claude_desktop() const { return roaming() / "Claude" / "claude_desktop_config.json"; }
  fs::path antigravity() const { return home() / ".gemini" / "config" / "mcp_config.json"; }
  fs::path codex() const { return home() / ".codex" / "config.toml"; }

  std::string upper(std::string s) const {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // the bytes of a non-ASCII path can be.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  std::string code_before, code_after, desktop_before, desktop_after, agy_text, codex_before,
      codex_after;

  // Four targets holding our entries, the teacher's and other programs', agent files with and
  // without the mark, and tool folders with a parked copy and links.
  void fill() {
    const std::string hwpx = (programs() / "hwpx-mcp" / "hwpx-mcp.mjs").string();
    // The doubled braces come out of fmt::format as single ones. json_string quotes and escapes
    // the paths, which matters for Windows backslashes. hwpx-old runs a plain "node" and is
    // recognised only by its argument, written here in upper case, so the match must ignore case.
    code_before = fmt::format(
        "{{\n  // the teacher's own\n  \"mcpServers\": {{\n"
        "    \"notion\": {{\"command\": \"npx\", \"args\": [\"-y\", \"notion\"]}},\n"
        "    \"hwpx\": {{\"type\": \"stdio\", \"command\": {}, \"args\": [{}]}},\n"
        "    \"hwpx-old\": {{\"command\": \"node\", \"args\": [{}]}}\n  }},\n  \"theme\": 1\n}}\n",
        json_string(node()), json_string(hwpx), json_string(upper(hwpx)));
    // No format call here, so the braces are single. The comma after notion must go because it is
    // now the last member, while the comment and theme stay as they were.
    code_after =
        "{\n  // the teacher's own\n  \"mcpServers\": {\n"
        "    \"notion\": {\"command\": \"npx\", \"args\": [\"-y\", \"notion\"]}\n  },\n  \"theme\": 1\n}\n";
    write_file(claude_code(), code_before);

    // Windows line ends throughout, to show that the edit keeps them. The first server runs a
    // node.exe in another program's folder and must stay; law is ours because its command is the
    // relay program.
    desktop_before = fmt::format(
        "{{\r\n  \"mcpServers\": {{\r\n"
        "    \"quillforge-docs\": {{\"command\": \"C:\\\\Program Files\\\\Quillforge\\\\node.exe\"}},\r\n"
        "    \"law\": {{\"command\": {}, \"args\": [\"mcp\", \"law\"]}}\r\n  }}\r\n}}\r\n",
        json_string(relay_program(local()).string()));
    desktop_after =
        "{\r\n  \"mcpServers\": {\r\n"
        "    \"quillforge-docs\": {\"command\": \"C:\\\\Program Files\\\\Quillforge\\\\node.exe\"}\r\n  }\r\n}\r\n";
    write_file(claude_desktop(), desktop_before);

    // The name looks like one of ours, but the command is npx and no path leads into our folders,
    // so the entry must stay. This file should be neither changed nor backed up.
    agy_text = "{\"mcpServers\": {\"hwpx-mcp\": {\"command\": \"npx\", \"args\": [\"hwpx-mcp@2\"]}}}";
    write_file(antigravity(), agy_text);

    // The server has a main table and an env table, and both must go, while the note above
    // [profile] stays. The paths stand in single quotes, where TOML takes backslashes as they are.
    // The python.exe named here is not created by fill(), so the entry has to be recognised by its
    // path alone.
    codex_before = fmt::format(
        "model = \"o\"\n\n[mcp_servers.mine]\ncommand = 'python'\n\n"
        "[mcp_servers.kakao-pc]\ncommand = '{}'\nargs = ['-m', 'kakao_pc_mcp']\n\n"
        "[mcp_servers.kakao-pc.env]\nA = '1'\n\n# my notes\n[profile]\nx = 1\n",
        (programs() / "kakao-pc" / "python" / "python.exe").string());
    codex_after = "model = \"o\"\n\n[mcp_servers.mine]\ncommand = 'python'\n\n# my notes\n[profile]\nx = 1\n";
    write_file(codex(), codex_before);

    // The mark sits in the middle of the text because carries_mark accepts it at any position.
    const std::string mark = "x VELLUMAR 가 깐 파일 y";
    write_file(codex_agents_dir(home()) / "vellumar-neis.toml", mark);
    // Has the name of an agent file but not the mark, so it must survive.
    write_file(codex_agents_dir(home()) / "vellumar-docs.toml", "the teacher's own");
    write_file(home() / ".claude" / "agents" / "vellumar-hands.md", mark);
    write_file(agy_plugin_dir(home()) / "agents" / "vellumar-neis.md", mark);
    write_file(agy_plugin_dir(home()) / "rules" / "AGENTS.md", mark);
    write_file(agy_plugin_dir(home()) / "plugin.json", mark);
    write_file(agy_plugin_dir(home()) / "notes.md", mark);  // not one of ours by name

    write_file(programs() / "hwpx-mcp" / "hwpx-mcp.mjs", "");
    write_file(programs() / "hwpx-mcp.pending" / "hwpx-mcp.mjs", "");
    // A parked copy with no installed folder beside it: the folder stage has to look for the two
    // separately.
    write_file(programs() / "docs-mcp.pending" / "docs-mcp.mjs", "");
    write_file(node(), "");
    write_file(relay_program(local()), "");
    write_file(root() / "outside" / "keep.txt", "keep");
    // One link inside a tool folder, and below it one standing in the place of a whole tool
    // folder. Both point at a folder outside, whose keep.txt shows whether the removal followed
    // them.
    fs::create_directory_symlink(root() / "outside", programs() / "hwpx-mcp" / "link");
    fs::create_directory_symlink(root() / "outside", programs() / "kakao-pc");
  }
};

TEST_F(Disconnect, OnlyOurEntriesFilesAndFoldersGo) {
  fill();
  const std::vector<SetupStep> rows = disconnect_all(dirs(), true);
  // The agent files come with the Codex ones first, then agent by agent the Claude file before the
  // plugin file, then the two files of the plugin itself. Each tool folder is followed by its
  // parked copy. Names with nothing on disk give no row, which is why docs-mcp appears only as
  // .pending.
  const std::vector<SetupStep> expected = {
      row("Claude Code · hwpx", "ok", "연결 뺌(고치기 전 백업 남김)"),
      row("Claude Code · hwpx-old", "ok", "연결 뺌(고치기 전 백업 남김)"),
      row("Claude 데스크톱 · law", "ok", "연결 뺌(고치기 전 백업 남김)"),
      row("Antigravity", "kept", "VELLUMAR 가 넣은 연결이 없음"),
      row("Codex · kakao-pc", "ok", "연결 뺌(고치기 전 백업 남김)"),
      row("창 조작 하위 에이전트", "ok",
          "지움: " + (codex_agents_dir(home()) / "vellumar-neis.toml").string()),
      row("창 조작 하위 에이전트", "ok",
          "지움: " + (agy_plugin_dir(home()) / "agents" / "vellumar-neis.md").string()),
      row("창 조작 하위 에이전트", "ok",
          "지움: " + (home() / ".claude" / "agents" / "vellumar-hands.md").string()),
      row("창 조작 하위 에이전트", "ok", "지움: " + (agy_plugin_dir(home()) / "rules" / "AGENTS.md").string()),
      row("창 조작 하위 에이전트", "ok", "지움: " + (agy_plugin_dir(home()) / "plugin.json").string()),
      row("도구 폴더 · hwpx-mcp", "ok", "지움"),
      row("도구 폴더 · hwpx-mcp.pending", "ok", "지움"),
      row("도구 폴더 · kakao-pc", "ok", "지움"),
      row("도구 폴더 · docs-mcp.pending", "ok", "지움"),
      row("도구 폴더 · vellumar-node", "ok", "지움"),
      row("도구 폴더 · vellumar-relay", "ok", "지움"),
  };
  EXPECT_EQ(rows, expected);

  EXPECT_EQ(read_file(claude_code()), code_after);
  EXPECT_EQ(read_file(claude_desktop()), desktop_after);
  EXPECT_EQ(read_file(antigravity()), agy_text);
  EXPECT_EQ(read_file(codex()), codex_after);
  // One backup per changed file, holding the bytes from before.
  EXPECT_EQ(backups_beside(claude_code()), 1u);
  // Nothing was removed from this file, so no backup may appear beside it.
  EXPECT_EQ(backups_beside(antigravity()), 0u);
  for (const auto& e : fs::directory_iterator(home()))
    if (e.path().filename().string().starts_with(".claude.json.bak-vellumar-")) {
      // Both hwpx and hwpx-old left this file, yet the backup must hold the text from before
      // either went.
      EXPECT_EQ(read_file(e.path()), code_before);
    }

  // The name alone does not make a file ours, and no row mentions this one.
  EXPECT_EQ(read_file(codex_agents_dir(home()) / "vellumar-docs.toml"), "the teacher's own");
  EXPECT_TRUE(fs::exists(agy_plugin_dir(home()) / "notes.md"));
  // Nothing parked comes back at the next start, and links were taken out as links.
  for (const char* gone : {"hwpx-mcp", "hwpx-mcp.pending", "docs-mcp.pending", "kakao-pc", "vellumar-node"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(programs() / gone))) << gone;
  // Still readable, so both links were removed without touching what they pointed at.
  EXPECT_EQ(read_file(root() / "outside" / "keep.txt"), "keep");

  // A second run finds nothing of ours: one "kept" row per file that exists.
  const std::vector<SetupStep> again = disconnect_all(dirs(), true);
  EXPECT_EQ(again, (std::vector<SetupStep>{
                       row("Claude Code", "kept", "VELLUMAR 가 넣은 연결이 없음"),
                       row("Claude 데스크톱", "kept", "VELLUMAR 가 넣은 연결이 없음"),
                       row("Antigravity", "kept", "VELLUMAR 가 넣은 연결이 없음"),
                       row("Codex", "kept", "VELLUMAR 가 넣은 연결이 없음"),
                   }));
}

TEST_F(Disconnect, AFailureKeepsEveryToolFolder) {
  fill();
  // Cut off in the middle, so it cannot be parsed and the reading itself fails.
  write_file(antigravity(), "{\"mcpServers\": ");
  // Our server as an inline table: it is read and recognised, but the editor refuses to take it
  // out.
  write_file(codex(), fmt::format("[mcp_servers]\nhwpx = {{ command = '{}' }}\n", node()));
  const std::vector<SetupStep> rows = disconnect_all(dirs(), true);
  // Guards the indexing below. Rows 0 to 2 are the three entries removed from the two Claude
  // files, which shows that a failure in one target does not undo or stop the others.
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[3].what, "Antigravity");
  EXPECT_EQ(rows[3].status, "fail");
  // Only the beginning is compared, because the parser's own message follows it.
  EXPECT_TRUE(rows[3].text.starts_with(antigravity().string() + " — 설정 파일을 읽지 못했습니다: ")) << rows[3].text;
  EXPECT_EQ(rows[4], row("Codex · hwpx", "fail",
                         "빼지 못함 — config.toml 을 자리만 고칠 수 없는 꼴입니다(hwpx 을 한 줄 표로 적음)"));
  // The skip row comes last, after the rows of the agent files, which are removed even when a
  // configuration failed.
  EXPECT_EQ(rows.back(), row("도구 폴더", "skip",
                             "연결을 다 빼지 못해 도구 폴더는 그대로 둠 — AI 프로그램을 모두 닫고 다시 누르세요"));
  // The refused Codex entry still starts the node program in these folders, so removing them would
  // leave it pointing at nothing.
  EXPECT_TRUE(fs::exists(programs() / "hwpx-mcp" / "hwpx-mcp.mjs"));
  EXPECT_TRUE(fs::exists(programs() / "docs-mcp.pending"));
}

TEST_F(Disconnect, OurCodexServersInOneLineFormAreRefusedOutLoud) {
  const std::string forms[] = {
      fmt::format("[mcp_servers]\nhwpx = {{ command = '{}' }}\n", node()),
      fmt::format("mcp_servers.hwpx.command = '{}'\n\n[profile]\nx = 1\n", node()),
      fmt::format("mcp_servers = {{ hwpx = {{ command = '{}' }} }}\n", node()),
      fmt::format("[mcp_servers]\nhwpx.command = '{}'\n", node()),
      // Keys written with escapes are the same names, as Codex reads them.
      fmt::format("[mcp_servers]\n\"hw\\u0070x\".command = '{}'\n\"hw\\u0070x\".args = ['x']\n", node()),
      fmt::format("mcp_servers.\"hw\\u0070x\".command = '{}'\n", node()),
  };
  for (const std::string& text : forms) {
    write_file(codex(), text);
    // Gives the run a tool folder it could remove; the exact row list below shows that it was not.
    write_file(node(), "");
    EXPECT_EQ(disconnect_all(dirs(), true),
              (std::vector<SetupStep>{
                  row("Codex · hwpx", "fail",
                      "빼지 못함 — config.toml 을 자리만 고칠 수 없는 꼴입니다(hwpx 을 한 줄 표로 적음)"),
                  row("도구 폴더", "skip",
                      "연결을 다 빼지 못해 도구 폴더는 그대로 둠 — AI 프로그램을 모두 닫고 다시 누르세요")}))
        << text;
    // A refusal must leave the file byte for byte as it was.
    EXPECT_EQ(read_file(codex()), text);
  }
  // The teacher's own one-line servers are no reason to stop.
  write_file(codex(), "[mcp_servers]\nmine = { command = 'python' }\n");
  EXPECT_EQ(disconnect_all(dirs(), false),
            (std::vector<SetupStep>{row("Codex", "kept", "VELLUMAR 가 넣은 연결이 없음")}));
}

// A removal that could not be written is a failing row with its reason, never "already gone",
// and the tool folders the file still names stay.
TEST_F(Disconnect, AWriteThatFailsIsAFailingRowAndTheFoldersStay) {
  const std::string hwpx = (programs() / "hwpx-mcp" / "hwpx-mcp.mjs").string();
  // Six closing braces in the format string give three in the file, for the entry, the server map
  // and the whole object.
  const std::string code = fmt::format("{{\"mcpServers\": {{\"hwpx\": {{\"command\": {}, \"args\": [{}]}}}}}}\n",
                                       json_string(node()), json_string(hwpx));
  const std::string codex_text = fmt::format("[mcp_servers.hwpx]\ncommand = '{}'\n", node());
  // block makes the write impossible once the file is in place. text_starts is the exact start of
  // the failure text, compared only outside Windows.
  struct Case {
    const char* what;
    fs::path file;
    std::string text;
    std::function<void()> block;
    std::string row_what;
    std::string text_starts;
  } cases[] = {
      // An empty folder of ours there would give way to the lock; one with a file in it stays.
      {"a folder in the place of the lock file", claude_code(), code,
       [&] { write_file(home() / ".claude.json.lock-vellumar" / "keep", ""); }, "Claude Code · hwpx",
       fmt::format("빼지 못함 — 파일을 다루지 못했습니다: {} 을(를) 고치려고 잠그지 못했습니다(잠금 파일 {}: ",
                   claude_code().string(), (home() / ".claude.json.lock-vellumar").string())},
      {"the same for Codex", codex(), codex_text,
       [&] { write_file(home() / ".codex" / "config.toml.lock-vellumar" / "keep", ""); }, "Codex · hwpx",
       fmt::format("빼지 못함 — 파일을 다루지 못했습니다: {} 을(를) 고치려고 잠그지 못했습니다(잠금 파일 {}: ",
                   codex().string(), (home() / ".codex" / "config.toml.lock-vellumar").string())},
      {"a read-only file", claude_code(), code,
       [&] { fs::permissions(claude_code(), fs::perms::owner_read | fs::perms::group_read); },
       "Claude Code · hwpx",
       "빼지 못함 — 읽기 전용 파일이라 고치지 않았습니다(읽기 전용을 풀고 다시 하세요): " +
           claude_code().string()},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left, including its blocked lock or read-only file, so that
    // exactly one configuration file exists per case.
    fs::remove_all(home());
    fs::remove_all(local());
    write_file(c.file, c.text);
    write_file(programs() / "hwpx-mcp" / "hwpx-mcp.mjs", "");
    write_file(node(), "");
    // Must come after the configuration is written, since one of the blocks makes that very file
    // read-only.
    c.block();
    const std::vector<SetupStep> rows = disconnect_all(dirs(), true);
    // One failing entry and one skip row. The other targets have no file here and so add no row.
    ASSERT_EQ(rows.size(), 2u) << c.what;
    EXPECT_EQ(rows[0].what, c.row_what) << c.what;
    EXPECT_EQ(rows[0].status, "fail") << c.what;
    // Whatever stops the write, the row fails and names the file.
    EXPECT_TRUE(rows[0].text.starts_with("빼지 못함 — ")) << c.what << ": " << rows[0].text;
    EXPECT_NE(rows[0].text.find(c.file.filename().string()), std::string::npos) << rows[0].text;
    // Windows takes a folder in the lock's place for a lock held elsewhere, and says so.
#ifndef _WIN32
    EXPECT_TRUE(rows[0].text.starts_with(c.text_starts)) << c.what << ": " << rows[0].text;
#endif
    EXPECT_EQ(rows[1], row("도구 폴더", "skip",
                           "연결을 다 빼지 못해 도구 폴더는 그대로 둠 — AI 프로그램을 모두 닫고 다시 누르세요"))
        << c.what;
    // A failed write leaves no trace: the same bytes, the tool files still present and no backup
    // beside the configuration.
    EXPECT_EQ(read_file(c.file), c.text) << c.what;
    EXPECT_TRUE(fs::exists(programs() / "hwpx-mcp" / "hwpx-mcp.mjs")) << c.what;
    EXPECT_TRUE(fs::exists(node())) << c.what;
    EXPECT_EQ(backups_beside(c.file), 0u) << c.what;
    // Writable again, so that the folder can go (Windows keeps a read-only file).
    fs::permissions(c.file, fs::perms::owner_write, fs::perm_options::add);
  }
}

// The shapes that once came out broken: whatever the comments around our entry, the file is
// left readable and holds the teacher's entry.
TEST_F(Disconnect, CommentsAroundOurEntryNeverLeaveABrokenFile) {
  const std::string hwpx = (programs() / "hwpx-mcp" / "hwpx-mcp.mjs").string();
  const std::string ours = fmt::format("{{\"command\": {}, \"args\": [{}]}}", json_string(node()),
                                       json_string(hwpx));
  // In the first text the comma to drop stands before a line comment, and a block comment of two
  // lines follows our entry. In the second, a comment holding a web address sits between the
  // teacher's value and its comma, so the two slashes must not be taken for a line comment. The
  // third has our key twice.
  const std::string texts[] = {
      "{\n  \"mcpServers\": {\n    \"mine\": {\"command\": \"x\"}, // note\n    \"hwpx\": " + ours +
          " /* a\n    b */\n  }\n}\n",
      "{\"mcpServers\": {\"mine\": {\"command\": \"x\"} /* docs: https://example.org/mine */,\n\"hwpx\": " +
          ours + " /* our tool\n for hwpx files */\n}}",
      "{\"mcpServers\": {\"mine\": {\"command\": \"x\"},\n\"hwpx\": " + ours +
          " /* docs: https://example.org/mine */,\n\"hwpx\": " + ours + " /* our tool\n for hwpx files */\n}}",
  };
  for (const std::string& text : texts) {
    write_file(claude_code(), text);
    // The text with the key twice also gives a single row, since names are collected without
    // repeats, and both copies have to go.
    EXPECT_EQ(disconnect_all(dirs(), false),
              std::vector<SetupStep>{row("Claude Code · hwpx", "ok", "연결 뺌(고치기 전 백업 남김)")})
        << text;
    // Reads the file back through the entry parser. A stray comma or half a comment would show up
    // as a parse failure or a wrong count.
    auto after = parse_entries(workspace::FileFlavour::Json, read_file(claude_code()));
    ASSERT_TRUE(after) << read_file(claude_code());
    ASSERT_EQ(after->size(), 1u);
    EXPECT_EQ((*after)[0].name, "mine");
  }
}

// Claude Code starts the servers of the project folder it runs in: ours go from there too.
TEST_F(Disconnect, ClaudeCodesProjectFoldersAreLookedInto) {
  const std::string hwpx = (programs() / "hwpx-mcp" / "hwpx-mcp.mjs").string();
  const std::string ours = fmt::format("{{\"command\": {}, \"args\": [{}]}}", json_string(node()),
                                       json_string(hwpx));
  // Our server stands in three places: the top-level map, a project that also has the teacher's
  // server, and a project where it is alone.
  const std::string before =
      "{\n  \"mcpServers\": {\"hwpx\": " + ours + "},\n  \"projects\": {\n"
      "    \"/home/t/수업\": {\n      \"mcpServers\": {\n        \"mine\": {\"command\": \"x\"},\n"
      "        \"hwpx\": " + ours + "\n      },\n      \"allowedTools\": []\n    },\n"
      "    \"/home/t/other\": {\"mcpServers\": {\"hwpx\": " + ours + "}}\n  }\n}\n";
  // Maps that lose their only server stay as {}, and other project settings such as allowedTools
  // are kept.
  const std::string after =
      "{\n  \"mcpServers\": {},\n  \"projects\": {\n"
      "    \"/home/t/수업\": {\n      \"mcpServers\": {\n        \"mine\": {\"command\": \"x\"}\n"
      "      },\n      \"allowedTools\": []\n    },\n"
      "    \"/home/t/other\": {\"mcpServers\": {}}\n  }\n}\n";
  write_file(claude_code(), before);
  // The top-level entry comes first, then the projects in the order of the file, with the project
  // path in the middle of the label.
  EXPECT_EQ(disconnect_all(dirs(), false),
            (std::vector<SetupStep>{
                row("Claude Code · hwpx", "ok", "연결 뺌(고치기 전 백업 남김)"),
                row("Claude Code · /home/t/수업 · hwpx", "ok", "연결 뺌(고치기 전 백업 남김)"),
                row("Claude Code · /home/t/other · hwpx", "ok", "연결 뺌(고치기 전 백업 남김)")}));
  EXPECT_EQ(read_file(claude_code()), after);
  // The top-level entry and the project entries are removed by separate calls, yet one run may
  // leave only one backup.
  EXPECT_EQ(backups_beside(claude_code()), 1u);
  // The empty maps left behind hold no entry, so the file counts as having nothing of ours.
  EXPECT_EQ(disconnect_all(dirs(), false),
            std::vector<SetupStep>{row("Claude Code", "kept", "VELLUMAR 가 넣은 연결이 없음")});
}

TEST_F(Disconnect, WithoutToolsOrAgentsOnlyWhatExistsIsReported) {
  // An empty home gives no rows at all: a configuration file that does not exist is passed over
  // without a "kept" row.
  EXPECT_TRUE(disconnect_all(dirs(), true).empty());
  write_file(programs() / "law-mcp" / "law-mcp.mjs", "");
  // Without the tools flag the folder is neither removed nor mentioned.
  EXPECT_EQ(disconnect_all(dirs(), false), std::vector<SetupStep>{});
  EXPECT_TRUE(fs::exists(programs() / "law-mcp"));
  EXPECT_EQ(disconnect_all(dirs(), true), (std::vector<SetupStep>{row("도구 폴더 · law-mcp", "ok", "지움")}));
}

// Takes the three outcomes through removal_row directly: a changed file, an unchanged one and an
// error, whose text follows the fixed beginning.
TEST(DisconnectRow, OkOnlyWhenTheFileChanged) {
  EXPECT_EQ(removal_row("C · x", PutResult{true, "/c", "/c.bak"}), row("C · x", "ok", "연결 뺌(고치기 전 백업 남김)"));
  EXPECT_EQ(removal_row("C · x", PutResult{false, "/c", std::nullopt}), row("C · x", "kept", "이미 빠져 있음"));
  EXPECT_EQ(removal_row("C · x", std::unexpected(RegistryError::busy())),
            row("C · x", "fail", "빼지 못함 — 다른 프로그램이 설정 파일을 계속 고치고 있어 쓰지 못했습니다"));
}

}  // namespace
}  // namespace vellumar::registry

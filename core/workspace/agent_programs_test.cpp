/*
 * Tests where agents' programs are looked for, which one is chosen, and what is kept from a
 * child's environment. The fixture works in temporary home, roaming and local folders and places
 * small files under the programs' names, since the search only needs them to exist. Tests start in
 * test mode, where PATH is left out; those that need PATH clear VELLUMAR_TEST_VAULT first. Many
 * compare the complete folder list, so an extra folder or a changed order fails them. The last
 * test starts a real child to see the environment it gets.
 */
#include "core/workspace/agent_programs.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/path_list.h"
#include "testsupport/fake_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using testing::program_file_name;
using testing::read_file;
using testing::write_file;

class AgentProgramsTest : public testing::TempHomeTest {
 protected:
  KnownDirs dirs() const { return {home(), roaming(), local()}; }
  // A fake program file; the search only asks whether it exists.
  fs::path program(const fs::path& dir, const std::string& name) {
    write_file(dir / name, "#!/bin/sh\n");
    return dir / name;
  }
  // Repeats the fixed folders of agent_search_dirs in the same order; a change there must be made
  // here too.
  std::vector<fs::path> fixed() const {
    return {home() / ".local" / "bin", local() / "Microsoft" / "WinGet" / "Links", roaming() / "npm",
            local() / "Programs" / "codex", local() / "Programs" / "Antigravity IDE" / "bin"};
  }
  // Runs the whole search again at each call, so a test can add or remove files between two calls
  // and see the choice change.
  std::optional<AgentProgram> found(AgentKind kind) {
    for (auto& p : find_agents(agent_search_dirs(dirs())))
      if (p.kind == kind) return p;
    return std::nullopt;
  }
};

TEST_F(AgentProgramsTest, TestModeSearchesFixedFoldersPackagesAndTheChatFolderFirst) {
  fs::create_directories(local() / "Microsoft" / "WinGet" / "Packages" / "OpenAI.Codex_8wekyb");
  // Neither this folder nor the lower-case one below is in the expected list: the first has
  // another id, and the second differs in case.
  fs::create_directories(local() / "Microsoft" / "WinGet" / "Packages" / "Other.Tool_1");
  fs::create_directories(local() / "Microsoft" / "WinGet" / "Packages" / "openai.codex_lower");
  set_env("PATH", "/usr/bin");
  auto want = fixed();
  want.push_back(local() / "Microsoft" / "WinGet" / "Packages" / "OpenAI.Codex_8wekyb");
  EXPECT_EQ(agent_search_dirs(dirs()), want) << "PATH is not read in test mode";

  set_env("VELLUMAR_TEST_CHAT_DIR", (root() / "chat").string());
  want.insert(want.begin(), root() / "chat");
  EXPECT_EQ(agent_search_dirs(dirs()), want);
}

TEST_F(AgentProgramsTest, NormalModeAddsOnlyAbsolutePathPieces) {
  set_env("VELLUMAR_TEST_VAULT", std::nullopt);
  const std::string sep(1, platform::kPathListSeparator);
  const fs::path one = root() / "one", three = root() / "three";
  // The pieces are one, an empty one, "relative/two", ".", three, and an empty one after the last
  // separator. Only the two absolute ones may remain, in their order.
  set_env("PATH", one.string() + sep + sep + "relative/two" + sep + "." + sep + three.string() + sep);
  auto want = fixed();
  want.push_back(one);
  want.push_back(three);
  program(roaming() / "Claude" / "claude-code" / "1.0", "claude.exe");
  // The version folders come after PATH, at the very end of the list.
  want.push_back(roaming() / "Claude" / "claude-code" / "1.0");
  EXPECT_EQ(agent_search_dirs(dirs()), want);
}

TEST_F(AgentProgramsTest, ClaudeVersionFoldersComeNewestFirst) {
  fs::path base = roaming() / "Claude" / "claude-code";
  // Made out of order on purpose. They read as {2,1,9}, {0}, {2,1,10}, {2,1} and {2,1,0}, so a
  // plain comparison of the names would put 2.1.9 ahead of 2.1.10.
  for (const char* v : {"2.1.9", "beta", "2.1.10", "2.1", "2.1.0"}) program(base / v, "claude.exe");
  program(base / "2.1.10" / "inner", "claude.exe");
  fs::create_directories(base / "9.9.9");  // no program: not a candidate
  program(local() / "Claude-Data" / "claude_abc" / "claude-code" / "3.0", "claude.exe");
  // Has the highest version but one of all those holding the program, yet "other" lacks the
  // "claude_" prefix, and "Claude_upper" below has it in the wrong case. Both must stay out, or
  // they would lead the list.
  program(local() / "Claude-Data" / "other" / "claude-code" / "4.0", "claude.exe");
  program(local() / "Claude-Data" / "Claude_upper" / "claude-code" / "5.0", "claude.exe");

  auto all = agent_search_dirs(dirs());
  // No package folder and no chat folder is set up here, so everything after the fixed folders is
  // a version folder.
  std::vector<fs::path> tail(all.begin() + static_cast<std::ptrdiff_t>(fixed().size()), all.end());
  EXPECT_EQ(tail, (std::vector<fs::path>{
                      local() / "Claude-Data" / "claude_abc" / "claude-code" / "3.0",
                      base / "2.1.10", base / "2.1.10" / "inner", base / "2.1.9", base / "2.1.0",
                      base / "2.1", base / "beta"}));
}

TEST_F(AgentProgramsTest, AnEarlierProgramNameBeatsAnyFolderOrder) {
  program(roaming() / "npm", "claude.cmd");
  // The bare name lies in the first folder searched and still loses twice, to claude.exe at the
  // end of the list and then to claude.cmd in the npm folder.
  program(home() / ".local" / "bin", "claude");
  fs::path exe = program(roaming() / "Claude" / "claude-code" / "2.1.10", "claude.exe");
  EXPECT_EQ(found(AgentKind::Claude)->path, exe);
  fs::remove(exe);
  EXPECT_EQ(found(AgentKind::Claude)->path, roaming() / "npm" / "claude.cmd")
      << "Windows names come before the bare name";
  fs::remove(roaming() / "npm" / "claude.cmd");
  EXPECT_EQ(found(AgentKind::Claude)->path, home() / ".local" / "bin" / "claude");
}

TEST_F(AgentProgramsTest, TheTestChatFolderWinsOnlyAmongFoldersHoldingTheSameName) {
  fs::path chat = root() / "chat";
  set_env("VELLUMAR_TEST_CHAT_DIR", chat.string());
  program(chat, "codex.cmd");
  fs::path links_exe = program(local() / "Microsoft" / "WinGet" / "Links", "codex.exe");
  // The chat folder is searched first but holds only the .cmd, and codex.exe is the earlier name.
  EXPECT_EQ(found(AgentKind::Codex)->path, links_exe);
  fs::remove(links_exe);
  program(roaming() / "npm", "codex.cmd");
  // Now both candidates have the same name, so folder order decides and the chat folder comes
  // first.
  EXPECT_EQ(found(AgentKind::Codex)->path, chat / "codex.cmd");
}

TEST_F(AgentProgramsTest, FoundProgramsCarryLabelKindAndAnswers) {
  program(roaming() / "npm", "claude.cmd");
  program(local() / "Programs" / "Antigravity IDE" / "bin", "antigravity-ide.cmd");
  auto programs = find_agents(agent_search_dirs(dirs()));
  // Codex is not installed here and leaves no empty place: Antigravity follows Claude directly.
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_EQ(programs[0], (AgentProgram{roaming() / "npm" / "claude.cmd", "Claude Code", true, AgentKind::Claude}));
  EXPECT_EQ(programs[1].label, "Antigravity (제미나이)");
  EXPECT_FALSE(programs[1].answers);
  EXPECT_FALSE(is_agy_cli(programs[1]));

  // The launcher is still there, but agy.exe is the earlier name of the same kind, so it takes the
  // launcher's place and answers becomes true.
  fs::path agy = program(home() / ".local" / "bin", "agy.exe");
  auto agy_found = found(AgentKind::Antigravity);
  EXPECT_EQ(agy_found->path, agy);
  EXPECT_TRUE(agy_found->answers);

  auto missing = find_agent(dirs(), AgentKind::Codex);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Codex (GPT) 를 이 PC 에서 찾지 못했습니다");
  EXPECT_EQ(find_agent(dirs(), AgentKind::Claude)->kind, AgentKind::Claude);
}

// Both conditions are needed: the right file name with the Codex kind fails, and so does the right
// kind with the launcher's name. The bare "agy" counts as the program, but "agy.cmd" does not.
TEST_F(AgentProgramsTest, AgyCliIsKnownByItsFileNameInAnyCase) {
  struct Case { const char* path; AgentKind kind; bool agy; };
  const Case cases[] = {
      {"/x/agy.exe", AgentKind::Antigravity, true},  {"/x/AGY.EXE", AgentKind::Antigravity, true},
      {"/x/agy", AgentKind::Antigravity, true},      {"/x/antigravity-ide.cmd", AgentKind::Antigravity, false},
      {"/x/agy.exe", AgentKind::Codex, false},        {"/x/agy.cmd", AgentKind::Antigravity, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_agy_cli(AgentProgram{c.path, "", true, c.kind}), c.agy);
  }
}

TEST_F(AgentProgramsTest, AnotherProfileNeverFindsProgramsOutsideItsFolders) {
  // Outside test mode PATH is read, so the outside folder does get into the list and must be taken
  // out again for the other profile.
  set_env("VELLUMAR_TEST_VAULT", std::nullopt);
  fs::path outside = root() / "outside-bin";
  program(outside, program_file_name("codex"));
  set_env("PATH", outside.string());
  testing::TempDir other;
  KnownDirs other_dirs = known_dirs_under(other.path());
  program(other_dirs.roaming / "npm", "claude.cmd");

  auto theirs = find_agents_for_root(other_dirs);
  // Only the program in the other profile's npm folder is left; the Codex program on PATH would
  // make it two.
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(theirs[0].kind, AgentKind::Claude);

  auto mine = find_agents_for_root(dirs());
  ASSERT_EQ(mine.size(), 1u) << "the signed-in user's own set keeps PATH";
  // The same PATH folder is kept for the fixture's own home, which is the signed-in user's profile
  // folder.
  EXPECT_EQ(mine[0].path, outside / program_file_name("codex"));
}

TEST_F(AgentProgramsTest, SavedPathValueIsReadFromTheFirstPathLine) {
  // Must be unset, since the first case expects %NOPE% to stay as written.
  set_env("NOPE", std::nullopt);
  set_env("VELLUMAR_SAVED_X", "/x");
  struct Case { std::string output; std::vector<std::string> want; };
  // The first output has Windows line ends, a key line to pass over and spaces around a ";", all
  // of which must leave no trace in the pieces. The second has two Path lines, and reading stops
  // after the first. In the fifth the Path line has no "REG_" type and is skipped, and the typed
  // line after it has another name, so nothing is found.
  const Case cases[] = {
      {"\r\nHKEY_CURRENT_USER\\Environment\r\n    Path    REG_EXPAND_SZ    %USERPROFILE%\\bin;C:\\Tools ; %NOPE%\\x\r\n\r\n",
       {home().string() + "\\bin", "C:\\Tools", "%NOPE%\\x"}},
      {"    PATH    REG_SZ    a;%VELLUMAR_SAVED_X%%VELLUMAR_SAVED_X%;50%;%%\n    Path    REG_SZ    second\n",
       {"a", "/x/x", "50%", "%%"}},
      {"ERROR: The system was unable to find the specified registry key or value.\n", {}},
      {"    Pathology    REG_SZ    /p\n", {"/p"}},
      {"    Path    no type here\n    TEMP    REG_SZ    /t\n", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(parse_saved_path(c.output), c.want);
  }
}

TEST_F(AgentProgramsTest, ClaudeVariableNames) {
  // "CLAUDE_CODE_" with nothing after it already matches, as it is the whole prefix.
  for (const char* name : {"CLAUDECODE", "claudecode", "Claude_Code_X", "CLAUDE_CODE_", "CLAUDE_AGENT_SDK_X"})
    EXPECT_TRUE(is_claude_env_var(name)) << name;
  // Near misses: a letter in place of the underscore, a prefix without its last underscore, extra
  // text in front, and extra text after the name that must match whole.
  for (const char* name : {"CLAUDE_CODEX", "CLAUDE", "CLAUDE_AGENT_SDK", "MY_CLAUDECODE", "CLAUDECODE2"})
    EXPECT_FALSE(is_claude_env_var(name)) << name;
}

TEST_F(AgentProgramsTest, AgentChildDoesNotInheritTheNestingVariables) {
  // The spellings in mixed case show that a name is caught whatever its case, also where the
  // system treats such names as different variables.
  const char* removed[] = {"claudecode", "Claude_Code_X", "CLAUDE_AGENT_SDK_X", "CLAUDECODE"};
  const char* kept[] = {"CLAUDE_CODEX", "CLAUDE", "CLAUDE_AGENT_SDK", "VELLUMAR_KEEP_ME"};
  for (const char* n : removed) set_env(n, "1");
  for (const char* n : kept) set_env(n, "1");
  const fs::path env_file = root() / "env.txt";
  platform::ProcessSpec spec;
  spec.program = testing::place_fake_program(root() / "bin" / program_file_name("env"), "env " + env_file.string() + "\n");
  strip_claude_env(spec);
  // The filter has already run and left spec.env filled, so this name stays although its prefix is
  // on the list.
  platform::env_set(*spec.env, "CLAUDE_CODE_SET_LATER", "explicit");
  auto run = platform::run_capture(std::move(spec), std::chrono::seconds(20));
  ASSERT_TRUE(run) << run.error();
  const std::string env = read_file(env_file);
  // Read from the file the child wrote, so this checks what the child received and not just what
  // the spec holds.
  for (const char* n : removed) EXPECT_FALSE(testing::env_value(env, n)) << n;
  for (const char* n : kept) EXPECT_TRUE(testing::env_value(env, n)) << n;
  EXPECT_TRUE(testing::env_value(env, "CLAUDE_CODE_SET_LATER")) << "variables set after the filter stay";
}

}  // namespace
}  // namespace vellumar::workspace

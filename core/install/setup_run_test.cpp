#include "core/install/setup_run.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/workspace/profile.h"
#include "testsupport/temp_home.h"
#include "testsupport/node_name.h"

namespace vellumar::install {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using workspace::SetupStep;

const fs::path kTestdata = VELLUMAR_TESTDATA;

struct Row {
  std::string stage, what, status, text;
  bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{\"" << r.stage << "\", \"" << r.what << "\", \"" << r.status << "\", \"" << r.text << "\"}";
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A path under the test's root as this system writes it.
std::string native(std::string path) {
  if constexpr (fs::path::preferred_separator == '\\') std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

const std::vector<Row> kTools = {
    {"tools", "hwpx", "ok", "설치됨"},
    {"tools", "law", "ok", "설치됨"},
    {"tools", "relay", "ok", "설치됨"},
    {"tools", "vellumar-node", "ok", "설치됨"},
};
const Row kCurriculum = {"kit", "교육과정 원문", "ok", "PDF 2개를 DB 「교육과정」 에 넣음"};
const Row kKitNew = {"kit", "업무 세션 키트", "ok",
                     "kit → " + native("<ROOT>/school/00 업무 세션") +
                         " · 설치됨 4 · 업데이트됨 0 · 최신 버전 0 · 학교 기본 정보 1칸 채움"};
const Row kSkillNew = {"kit", "스킬 neis-school-diary", "ok", "설치됨"};

std::vector<Row> registration(const std::string& label, const std::string& hwpx_name,
                              const std::string& status, const std::string& text) {
  return {{"register", label + " · " + hwpx_name, status, text},
          {"register", label + " · claude-hands", "skip", "도구 미설치"},
          {"register", label + " · kakao-pc", "skip", "도구 미설치"},
          {"register", label + " · docs", "skip", "도구 미설치"},
          {"register", label + " · law", status, text},
          {"register", label + " · work-chrome", "skip", "도구 미설치"}};
}

std::vector<Row> concat(std::initializer_list<std::vector<Row>> parts) {
  std::vector<Row> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class SetupRunTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("VELLUMAR_DRIVE", (root() / "no-drive").string());
    set_env("VELLUMAR_TEST_CHAT_DIR", (root() / "no-agents").string());
    auto manifest = payload_manifest(kTestdata / "payload");
    ASSERT_TRUE(manifest) << manifest.error();
    manifest_ = *manifest;
    options_.root = root() / "school";
  }
  workspace::KnownDirs dirs() const { return {home(), roaming(), local()}; }
  // Copies a fixture profile's home and roaming folders into the test's home.
  void profile(const std::string& name) {
    const fs::path from = kTestdata / "profiles" / name;
    fs::copy(from / "home", home(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (fs::exists(from / "roaming"))
      fs::copy(from / "roaming", roaming(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  Row row(const SetupStep& s) const {
    return {s.stage, s.what, s.status, replace_all(s.text, root().string(), "<ROOT>")};
  }
  // Runs the set-up; the sink must have seen every row, in order, before the call returned.
  std::vector<Row> run(const std::function<void(const SetupStep&)>& also = {}) {
    std::vector<SetupStep> seen;
    auto rows = setup_connect(manifest_, dirs(), options_, [&](const SetupStep& s) {
      seen.push_back(s);
      if (also) also(s);
    });
    EXPECT_EQ(rows, seen);
    std::vector<Row> out;
    for (const auto& s : rows) out.push_back(row(s));
    return out;
  }
  std::vector<Row> only(const std::vector<Row>& rows, const std::string& stage) {
    std::vector<Row> out;
    for (const auto& r : rows)
      if (r.stage == stage) out.push_back(r);
    return out;
  }
  Manifest manifest_;
  Options options_;
};

TEST_F(SetupRunTest, NoAgentOnThisPc) {
  options_.modules = {"filesystem"};
  const auto rows = run();
  EXPECT_EQ(rows, concat({kTools,
                          {{"register", "AI 연결", "skip",
                            "이 PC 에서 AI(Claude 데스크톱·Claude Code·Antigravity·Codex)를 찾지 못해 연결하지 "
                            "않았습니다. Claude 데스크톱을 깐 뒤 다시 [연결하기]를 누르세요."},
                           kCurriculum, kKitNew, kSkillNew}}));
  EXPECT_EQ(rows[4].text.size(), 187u);
  // Nothing of any agent was made.
  for (const char* name : {".claude/agents", ".claude.json", ".codex", ".gemini", ".agents"})
    EXPECT_FALSE(fs::exists(home() / name)) << name;
  EXPECT_EQ(workspace::profile_load(roaming()).kit_root, (root() / "school").string());
}

TEST_F(SetupRunTest, OneAgentRowsAndItsFileByteForByte) {
  profile("one");
  options_.modules = {"filesystem"};
  bool checked_order = false;
  auto rows = run([&](const SetupStep& s) {
    // A row arrives as soon as its step is decided: at the first registration row the law
    // entry is not written yet.
    if (s.stage == "register" && !checked_order) {
      checked_order = true;
      const std::string now = read_file(home() / ".claude.json");
      EXPECT_NE(now.find("\"hwpx\""), std::string::npos);
      EXPECT_EQ(now.find("\"law\""), std::string::npos);
    }
  });
  EXPECT_TRUE(checked_order);
  const std::vector<Row> head = concat({kTools, registration("Claude Code", "hwpx", "ok", "연결됨"),
                                        {{"privacy", "학습 끄기 · settings.json", "ok", "적음(백업 남김)"},
                                         kCurriculum, kKitNew, kSkillNew}});
  ASSERT_GE(rows.size(), head.size());
  EXPECT_EQ(std::vector<Row>(rows.begin(), rows.begin() + static_cast<long>(head.size())), head);
  const auto agents = only(rows, "agents");
  ASSERT_EQ(agents.size(), 6u);  // Claude Code's six sub-agents only
  EXPECT_EQ(agents[0], (Row{"agents", "Claude Code · 나이스 담당(sonnet)", "ok",
                            "깔림: <ROOT>/home/.claude/agents/vellumar-neis.md"}));
  EXPECT_EQ(only(rows, "module"), (std::vector<Row>{{"module", "Claude Code · filesystem", "ok", "적음"}}));

  const std::string expected =
      testing::node_here(read_file(kTestdata / "profiles" / "one-after" / ".claude.json"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(replace_all(read_file(home() / ".claude.json"), root().string(), "<ROOT>"), expected);

  // A second run with nothing changed changes nothing.
  const std::string before = read_file(home() / ".claude.json");
  rows = run();
  for (const auto& r : rows) {
    EXPECT_TRUE(r.status == "kept" || r.status == "skip") << r;
    EXPECT_NE(r.what, "교육과정 원문") << r;
  }
  EXPECT_EQ(only(rows, "register")[0], (Row{"register", "Claude Code · hwpx", "kept", "이미 연결됨"}));
  EXPECT_EQ(only(rows, "privacy"), (std::vector<Row>{{"privacy", "학습 끄기 · settings.json", "kept", "이미 적혀 있음"}}));
  EXPECT_EQ(only(rows, "module"), (std::vector<Row>{{"module", "Claude Code · filesystem", "kept", "이미 연결됨"}}));
  EXPECT_EQ(read_file(home() / ".claude.json"), before);
}

TEST_F(SetupRunTest, FourAgentsWithOldNamesAndOtherPrograms) {
  profile("four");
  options_.kit = false;
  options_.privacy = false;
  const auto rows = run();
  EXPECT_EQ(only(rows, "register"),
            concat({registration("Claude Code", "hwpx", "ok", "연결됨"),
                    registration("Claude 데스크톱", "hwpx", "ok", "연결됨"),
                    registration("Antigravity", "hwpx-mcp", "ok", "연결됨"),
                    registration("Codex", "hwpx", "ok", "연결됨")}));
  EXPECT_EQ(only(rows, "dedupe"),
            (std::vector<Row>{
                {"dedupe", "Claude Code · hwpx-mcp", "kept",
                 "hwpx 와 같은 도구로 보이나 다른 프로그램이 넣은 것이라 그대로 둠 — 선생님이 확인"},
                {"dedupe", "Claude Code · law-mcp", "ok",
                 "옛 이름 지움 — 같은 도구(law)가 두 번 뜨지 않게. 고치기 전 백업 남김"}}));
  // The dedupe rows follow the registration row of their tool.
  EXPECT_EQ(rows[4 + 1].stage, "dedupe");
  EXPECT_EQ(only(rows, "kit"), std::vector<Row>{kCurriculum});  // the curriculum is no kit step
  EXPECT_EQ(only(rows, "privacy"), std::vector<Row>{});
  EXPECT_EQ(only(rows, "agents").size(), 1u);  // no work-session folder yet
  const std::string claude = read_file(home() / ".claude.json");
  EXPECT_EQ(claude.find("law-mcp"), std::string::npos);
  EXPECT_NE(claude.find("\"hwpx-mcp\": { \"command\": \"python\", \"args\": [\"my-hwpx.py\"] }"), std::string::npos);
  const std::string codex = read_file(home() / ".codex" / "config.toml");
  EXPECT_TRUE(codex.starts_with("model = \"gpt-6.2-sol\"\n\n[mcp_servers.teacher]\ncommand = \"teacher-tool\"\n"))
      << codex;
  EXPECT_TRUE(read_file(home() / ".gemini" / "config" / "mcp_config.json").starts_with("\xEF\xBB\xBF{\n\t\"mcpServers\": {\n\t\t\"hwpx-mcp\""));
}

TEST_F(SetupRunTest, TargetsChooseTheAgentsOfRegistrationAndModules) {
  profile("four");
  options_.kit = false;
  options_.targets = {"desktop"};
  options_.modules = {"filesystem", "pixel-nothing"};
  const auto rows = run();
  EXPECT_EQ(only(rows, "register"), registration("Claude 데스크톱", "hwpx", "ok", "연결됨"));
  EXPECT_EQ(only(rows, "module"), (std::vector<Row>{{"module", "Claude 데스크톱 · filesystem", "ok", "적음"},
                                                    {"module", "pixel-nothing", "fail", "모르는 모듈"}}));
  // Privacy is not a per-target stage.
  EXPECT_EQ(only(rows, "privacy").size(), 2u);
  EXPECT_EQ(read_file(home() / ".claude.json"), read_file(kTestdata / "profiles" / "four" / "home" / ".claude.json"));
}

TEST_F(SetupRunTest, ATeachersOwnWorkFolderIsOnlyFilledIn) {
  profile("one");
  options_.privacy = false;
  write_file(root() / "school" / "00 업무 세션" / "내 메모.txt", "mine");
  auto rows = run();
  const auto kit = only(rows, "kit");
  ASSERT_EQ(kit.size(), 2u);
  // Nothing is added without add_missing, and the school document of a teacher's folder is
  // left alone.
  EXPECT_EQ(kit[1], (Row{"kit", "업무 세션 폴더", "kept",
                         "쓰던 폴더를 그대로 씀 → " + native("<ROOT>/school/00 업무 세션") +
                             " · 있던 파일 0 그대로 · 키트에만 있는 파일 4(더하지 않음)"}))
      << kit[1];
  EXPECT_EQ(only(rows, "agents"), (std::vector<Row>{{"agents", "업무 세션 하위 에이전트", "skip",
                                                     "선생님이 쓰던 업무 세션 폴더라 그대로 둠"}}));
  EXPECT_FALSE(fs::exists(root() / "school" / "00 업무 세션" / "CLAUDE.md"));
  EXPECT_EQ(read_file(root() / "school" / "00 업무 세션" / "내 메모.txt"), "mine");

  options_.add_missing = true;
  rows = run();
  EXPECT_EQ(only(rows, "kit")[0], (Row{"kit", "업무 세션 폴더", "ok",
                                       "쓰던 폴더를 그대로 씀 → " + native("<ROOT>/school/00 업무 세션") +
                                           " · 있던 파일 0 그대로 · 빠진 키트 파일 4 더함"}))
      << only(rows, "kit")[0];
  EXPECT_TRUE(fs::exists(root() / "school" / "00 업무 세션" / "CLAUDE.md"));
  EXPECT_EQ(read_file(root() / "school" / "00 업무 세션" / "내 메모.txt"), "mine");
}

TEST_F(SetupRunTest, AnUnreadableConfigurationIsAFailRowAndTheRunGoesOn) {
  write_file(home() / ".claude.json", "{ \"mcpServers\": ");
  options_.kit = false;
  const auto rows = run();
  const std::string path = native("<ROOT>/home/.claude.json");
  const auto reg = only(rows, "register");
  ASSERT_EQ(reg.size(), 6u);
  EXPECT_EQ(reg[0].status, "fail");
  EXPECT_TRUE(reg[0].text.starts_with(path + " — ")) << reg[0];
  EXPECT_EQ(reg[1], (Row{"register", "Claude Code · claude-hands", "skip", "도구 미설치"}));
  EXPECT_EQ(reg[4].status, "fail");
  EXPECT_EQ(only(rows, "dedupe"), std::vector<Row>{});
  EXPECT_EQ(read_file(home() / ".claude.json"), "{ \"mcpServers\": ");
  EXPECT_FALSE(only(rows, "agents").empty());  // later stages still ran
}

TEST_F(SetupRunTest, EditionWordsAndTheDefaultVariant) {
  profile("four");
  options_.privacy = false;
  options_.edition = "kit-gemini";  // not an edition word: the agents present decide (Claude)
  auto rows = run();
  EXPECT_TRUE(only(rows, "kit")[1].text.starts_with("kit → ")) << only(rows, "kit")[1];
  options_.edition = "gemini";
  options_.root = root() / "school2";
  rows = run();
  EXPECT_TRUE(only(rows, "kit")[0].text.starts_with("kit-gemini → ")) << only(rows, "kit")[0];
  EXPECT_EQ(edition_from_word("codex"), 2);
  EXPECT_EQ(edition_from_word("Claude"), std::nullopt);
  EXPECT_EQ(edition_from_word(" gpt"), std::nullopt);
}

}  // namespace
}  // namespace vellumar::install

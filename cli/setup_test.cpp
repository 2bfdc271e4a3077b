// The setup command through the console program, on fixture profiles and the test payload.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::run_program;

const fs::path kInstallData = fs::path(VELLUMAR_TESTDATA) / ".." / ".." / "core" / "install" / "testdata";

class SetupTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("VELLUMAR_DRIVE", (root() / "no-drive").string());
    set_env("VELLUMAR_PAYLOAD", std::nullopt);
    profile_ = root() / "profile";
    fs::copy(kInstallData / "profiles" / "one" / "home", profile_, fs::copy_options::recursive);
  }
  testing::ProgramRun setup(std::vector<std::string> extra) {
    std::vector<std::string> args = {"setup",  "--profile", profile_.string(), "--from",
                                     (kInstallData / "payload").string(), "--root",
                                     (root() / "school").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_program(VELLUMAR_CLI_PATH, args);
  }
  fs::path profile_;
};

TEST_F(SetupTest, TheTargetAndThePayloadMustBeGiven) {
  auto run = run_program(VELLUMAR_CLI_PATH, {"setup"});
  EXPECT_EQ(run.out, "어디에 할지 적어야 합니다: --profile <폴더>(임시 프로필) 또는 --real(이 PC).\n");
  EXPECT_EQ(run.code, 2);
  run = run_program(VELLUMAR_CLI_PATH, {"setup", "--profile", profile_.string()});
  EXPECT_EQ(run.out, "도구 꾸러미를 찾지 못했습니다. --from <꾸러미 폴더> 를 주세요.\n");
  EXPECT_EQ(run.code, 2);
  run = run_program(VELLUMAR_CLI_PATH, {"setup", "--profile", profile_.string(), "--from", root().string()});
  EXPECT_TRUE(run.out.starts_with("꾸러미 목록(payload.json)을 읽지 못했습니다: ")) << run.out;
  EXPECT_EQ(run.code, 2);
}

TEST_F(SetupTest, ProgressLinesThenTheTally) {
  auto run = setup({});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(run.out.starts_with("○ tools    hwpx                           설치됨\n"
                                  "○ tools    law                            설치됨\n"
                                  "○ tools    relay                          설치됨\n"
                                  "○ tools    vellumar-node                  설치됨\n"
                                  "○ register Claude Code · hwpx             연결됨\n"
                                  "- register Claude Code · claude-hands     도구 미설치\n"))
      << run.out;
  EXPECT_TRUE(run.out.ends_with("\n\n설치 끝: 바꾼 것 16 · 그대로 4 · 못 한 것 0\n")) << run.out;
  EXPECT_NE(read_file(profile_ / ".claude.json").find("\"hwpx\": {"), std::string::npos);

  // Again: nothing changes, and a module nobody knows makes the code 1.
  run = setup({"--module", "nothing", "--module", "", "--json"});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(run.out.starts_with("[\n  {\n    \"stage\": \"tools\",\n    \"what\": \"hwpx\",\n"
                                  "    \"status\": \"kept\",\n"))
      << run.out;
  EXPECT_NE(run.out.find("\"what\": \"nothing\",\n    \"status\": \"fail\",\n    \"text\": \"모르는 모듈\""),
            std::string::npos);
  EXPECT_EQ(run.out.find("\"status\": \"ok\""), std::string::npos) << run.out;
}

TEST_F(SetupTest, KitAndPrivacyCanBeSwitchedOff) {
  auto run = setup({"--kit", "no", "--privacy", "no", "--ai", "desktop"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out.find("privacy"), std::string::npos);
  EXPECT_EQ(run.out.find("업무 세션 키트"), std::string::npos);
  EXPECT_EQ(run.out.find("register"), std::string::npos);  // Claude desktop is not on this PC
}

TEST_F(SetupTest, PreviewWritesNothing) {
  const std::string before = read_file(profile_ / ".claude.json");
  for (auto args : {std::vector<std::string>{"preview"}, std::vector<std::string>{"--preview"}}) {
    auto run = setup(args);
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.out.starts_with("미리 보기 — 아무것도 바꾸지 않았습니다\n"
                                    "바꿈   tools    hwpx                           미설치 (없음 → 1.2.0)\n"))
        << run.out;
    EXPECT_NE(run.out.find("바꿈   register Claude Code · hwpx             미연결\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("바꿈   kit      업무 세션 키트"), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with("바꿈   kit      스킬 neis-school-diary           미설치\n")) << run.out;
  }
  EXPECT_EQ(read_file(profile_ / ".claude.json"), before);
  EXPECT_FALSE(fs::exists(profile_ / "AppData" / "Local" / "Programs"));
  EXPECT_FALSE(fs::exists(root() / "school"));
}

TEST_F(SetupTest, PreviewAfterARunSeesWhatIsThere) {
  ASSERT_EQ(setup({}).code, 0);
  auto run = setup({"preview", "--json"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("\"what\": \"Claude Code · hwpx\",\n    \"status\": \"kept\",\n"
                         "    \"text\": \"이미 연결됨\""),
            std::string::npos)
      << run.out;
  run = setup({"preview"});
  EXPECT_NE(run.out.find("그대로  tools    hwpx                           최신 버전 (1.2.0 → 1.2.0)\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("그대로  kit      스킬 neis-school-diary           최신 버전"), std::string::npos);
}

// An ordinary Linux desktop session (HOME alone): `--real` works on the session's own folders,
// the materials folder on the desktop the session names, the tools in the XDG data folder.
class SessionSetupTest : public testing::SessionHomeTest {
 protected:
  void SetUp() override {
    SessionHomeTest::SetUp();
    set_env("VELLUMAR_DRIVE", (root() / "no-drive").string());
    set_env("VELLUMAR_PAYLOAD", std::nullopt);
    testing::write_file(roaming() / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/바탕화면\"\n");
  }
};

TEST_F(SessionSetupTest, RealTargetIsTheSessionsFolders) {
  auto preview =
      run_program(VELLUMAR_CLI_PATH, {"setup", "preview", "--real", "--from", (kInstallData / "payload").string()});
  EXPECT_EQ(preview.code, 0) << preview.out;
  EXPECT_NE(preview.out.find(" → " + (home() / "바탕화면" / "학교 자료" / "00 업무 세션").string() + " · "),
            std::string::npos)
      << preview.out;
  auto check = run_program(VELLUMAR_CLI_PATH, {"check"});
  EXPECT_NE(check.out.find("깔린 도구 (" + (home() / ".local" / "share" / "Programs").string() + ")\n"),
            std::string::npos)
      << check.out;
  EXPECT_FALSE(fs::exists(home() / "바탕화면"));
}

}  // namespace
}  // namespace vellumar::cli

namespace vellumar::cli {
namespace {

// Set-up runs at once (the window and an agent's console, say) decide and add the curriculum
// documents under the list's lock: each document is listed once, and its copy is whole.
TEST_F(SetupTest, RunsAtOnceFileEachCurriculumDocumentOnce) {
  const std::vector<std::string> args = {"setup", "--profile", profile_.string(), "--from",
                                         (kInstallData / "payload").string(), "--root",
                                         (root() / "school").string()};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(data());
    std::vector<testing::ParallelRun> runs(6, {args, ""});
    (void)testing::run_at_once(VELLUMAR_CLI_PATH, runs);
    const auto refs = nlohmann::json::parse(read_file(data() / "refs.json"));
    std::map<std::string, int> listed;
    for (const auto& item : refs["items"]) ++listed[item["url"].get<std::string>()];
    const fs::path folder = data() / "교육과정";
    std::map<std::string, int> want;
    for (const char* pdf : {"2019 개정 누리과정 고시문.PDF", "2022 개정 교육과정 총론.pdf"}) {
      want[(folder / pdf).string()] = 1;
      EXPECT_EQ(read_file(folder / pdf), read_file(kInstallData / "payload" / "curriculum" / pdf));
    }
    std::map<std::string, int> curriculum;
    for (const auto& [url, count] : listed)
      if (url.starts_with(folder.string())) curriculum[url] = count;
    EXPECT_EQ(curriculum, want);
    EXPECT_EQ(testing::names_in(folder).size(), 2u);
  }
}

}  // namespace
}  // namespace vellumar::cli

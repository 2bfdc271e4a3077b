#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/setup/quick_start.h"
#include "app/setup/test_context.h"
#include "core/install/prereqs.h"
#include "core/school/google_client.h"
#include "core/workspace/profile.h"
#include "core/workspace/settings.h"

namespace vellumar::app::testing {
namespace {

using vellumar::testing::read_file;

class QuickStartTest : public SetupCommandTest {
 protected:
  void SetUp() override {
    SetupCommandTest::SetUp();
    set_env("VELLUMAR_TEST_WINGET", (root() / "winget.log").string());
  }

  static std::vector<std::string> column(const Json& rows, const char* key) {
    std::vector<std::string> out;
    for (const Json& row : rows) out.push_back(row[key].get<std::string>());
    return out;
  }
};

TEST_F(QuickStartTest, AccountIdsNotOfEmailFormAreRefusedBeforeAnythingIsWritten) {
  for (const std::string& id : std::vector<std::string>{"teacher", "@school.kr", "-a@school.kr", "a@schoolkr", "a@.school.kr",
                               "a@school.kr.", "교사@school.kr", "a b@school.kr",
                               std::string(250, 'a') + "@b.kr"}) {
    RecordingContext ctx;
    auto reply = call("quick_start", Json{{"email", id}}, ctx);
    ASSERT_FALSE(reply) << id;
    EXPECT_EQ(reply.error(), "아이디를 이메일 꼴로 적어 주세요(예: teacher@school.go.kr)");
    EXPECT_TRUE(ctx.events().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(workspace::settings_path(roaming())));
  auto missing = call("quick_start", Json::object());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("명령 ")) << missing.error();
}

TEST_F(QuickStartTest, BarePcRunsEveryStageAndKeepsNoProgressRows) {
  RecordingContext ctx;
  auto reply = call("quick_start", Json{{"email", "  kim@school.go.kr \t"}}, ctx);
  ASSERT_TRUE(reply) << reply.error();

  EXPECT_EQ(workspace::profile_load(roaming()).account, "kim@school.go.kr");
  EXPECT_EQ(workspace::settings_read(roaming())["onboarded"], true);

  const Json& rows = *reply;
  EXPECT_EQ((rows[0]).dump(), R"j({"stage":"account","what":"아이디","status":"ok","text":"kim@school.go.kr"})j");
  const auto stages = column(rows, "stage");
  ASSERT_GE(stages.size(), 5u);
  EXPECT_EQ(stages[1], "prereq");
  EXPECT_EQ(rows[rows.size() - 3].dump(),
            R"j({"stage":"tools","what":"도구 꾸러미","status":"fail","text":"설치 파일 안의 도구 꾸러미를 찾지 못했습니다(개발판)"})j");
  EXPECT_EQ(rows[rows.size() - 2].dump(),
            R"j({"stage":"login","what":"AI 로그인","status":"skip","text":"로그인할 AI 명령어판이 없습니다"})j");
  EXPECT_EQ(rows[rows.size() - 1]["stage"], "google");
  EXPECT_EQ(rows[rows.size() - 1]["status"], "skip");
  for (const Json& row : rows) EXPECT_NE(row["status"], "wait") << row.dump();

  // Every kept row was sent as it was made, in order, with the progress rows between them.
  std::vector<Json> kept;
  std::size_t waits = 0;
  for (const Json& event : ctx.payloads("quick-step")) {
    if (event["status"] == "wait") ++waits;
    else kept.push_back(event);
  }
  EXPECT_EQ(Json(kept), rows);
  const auto prereqs = std::count(stages.begin(), stages.end(), "prereq");
  EXPECT_EQ(waits, static_cast<std::size_t>(prereqs));
  EXPECT_EQ(ctx.payloads("quick-step")[1]["text"],
            fmt::format("까는 중 (1/{}) · 몇 분 걸릴 수 있습니다", prereqs));
  // The required and recommended programs were installed one by one through winget.
  const std::string log = read_file(root() / "winget.log");
  EXPECT_EQ(static_cast<long>(std::count(log.begin(), log.end(), '\n')), prereqs);
}

TEST_F(QuickStartTest, FoundAgentsSignInAndGoogleSignedInIsKept) {
  write(root() / "agents" / "codex", "");
  school::Token token;
  token.refresh_token = "r";
  token.email = "kim@school.go.kr";
  write(vault() / "google" / "token", school::token_to_json(token));

  RecordingContext ctx;
  auto reply = call("quick_start", Json{{"email", "kim@school.go.kr"}}, ctx);
  ASSERT_TRUE(reply) << reply.error();
  const Json& rows = *reply;
  const Json& login = rows[rows.size() - 2];
  EXPECT_EQ(login["stage"], "login");
  EXPECT_EQ(login["what"], "Codex (GPT)");
  EXPECT_EQ(login["status"], "ok");
  EXPECT_EQ(login["text"], "로그인됨 · kim@school.go.kr");
  EXPECT_EQ(rows.back().dump(),
            R"j({"stage":"google","what":"Google 캘린더","status":"kept","text":"로그인됨 · kim@school.go.kr"})j");
  bool login_progress = false;
  for (const Json& event : ctx.payloads("quick-step"))
    login_progress |= event["stage"] == "login" && event["status"] == "wait";
  EXPECT_TRUE(login_progress);
}

TEST_F(QuickStartTest, NothingMissingGivesOnePrerequisiteRow) {
  for (const char* agent : {"claude", "codex", "agy"}) write(root() / "agents" / agent, "");
  const auto dirs = *workspace::known_dirs();
  for (const auto& row : install::prereqs_detect(dirs)) {
    for (const auto& path : install::program_paths(row.id, dirs)) {
      ASSERT_TRUE(path.string().starts_with(root().string())) << path;
      write(path, "x");
    }
  }
  for (const auto& row : install::prereqs_detect(dirs))
    ASSERT_TRUE(row.installed || row.need == "optional") << row.id;

  auto reply = call("quick_start", Json{{"email", "kim@school.go.kr"}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ((*reply)[1].dump(),
            R"j({"stage":"prereq","what":"필요한 프로그램","status":"kept","text":"모두 설치됨"})j");
  EXPECT_NE((*reply)[2]["stage"], "prereq");
  EXPECT_TRUE(read_file(root() / "winget.log").empty());
}

TEST_F(QuickStartTest, SetUpRunRowsGoOutAsQuickSteps) {
  const auto payload = make_payload(R"({"built": "2026-12-01", "items": {"vellumar-node":
      {"version": "20.11.0", "kind": "folder", "path": "items/vellumar-node",
       "check": "node.exe", "sha256": ""}}})");
  write(payload / "items" / "vellumar-node" / "node.exe", "node");
  RecordingContext ctx;
  auto reply = call("quick_start", Json{{"email", "kim@school.go.kr"}}, ctx);
  ASSERT_TRUE(reply) << reply.error();
  std::vector<Json> run_rows;
  for (const Json& row : *reply) {
    if (row["stage"] != "account" && row["stage"] != "prereq" && row["stage"] != "login" &&
        row["stage"] != "google")
      run_rows.push_back(row);
  }
  ASSERT_FALSE(run_rows.empty());
  EXPECT_EQ(run_rows[0]["what"], "vellumar-node");
  for (const Json& row : run_rows) {
    const auto events = ctx.payloads("quick-step");
    EXPECT_NE(std::find(events.begin(), events.end(), row), events.end()) << row.dump();
  }
  EXPECT_TRUE(ctx.payloads("setup-step").empty());
}

}  // namespace
}  // namespace vellumar::app::testing

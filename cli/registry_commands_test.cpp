// The kit, privacy and skills commands run through the built console program.
#include <gtest/gtest.h>

#include "testsupport/json_text.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
using vellumar::testing::json_string;
namespace fs = std::filesystem;
using testing::read_file;
using testing::run_program;
using testing::write_file;

// Shared by the privacy apply and skills fix tests and by one kit install case: all three commands
// refuse with these same words when neither --profile nor --real is given.
const char* kTargetMessage = "어디에 할지 적어야 합니다: --profile <폴더>(임시 프로필) 또는 --real(이 PC).";

// Gives each test a payload of kits, a profile folder and a kit root beneath the temporary root.
// The kit root and session folder have Korean names with a space, so paths of that kind go through
// the arguments, the file system and the replies.
class RegistryCommandsTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    // No payload beside the test program: only --from names one.
    set_env("VELLUMAR_PAYLOAD", (root() / "no-payload").string());
    // The parent has to exist first: fs::copy creates only the last folder of its destination, and
    // payload() is not there yet.
    fs::create_directories(payload() / "kits");
    fs::copy(fs::path(VELLUMAR_TESTDATA) / ".." / ".." / "core" / "registry" / "testdata" / "kits",
             payload() / "kits", fs::copy_options::recursive);
    write_file(payload() / "payload.json", "{\"built\": \"2026-12-31\", \"items\": {}}");
  }
  fs::path payload() const { return root() / "payload"; }
  fs::path profile() const { return root() / "profile"; }
  fs::path kit_root() const { return root() / "학교 자료"; }
  fs::path session() const { return kit_root() / "00 업무 세션"; }
  // Runs the real executable, so the tests see what a user sees: standard output with its closing
  // line break, and the exit code.
  testing::ProgramRun cli(std::vector<std::string> args) {
    return run_program(VELLUMAR_CLI_PATH, args);
  }
};

// Each refusal must exit 2 with its exact message and leave the disk alone. The first ten are
// argument or payload errors; the last is a session folder the kit did not make.
TEST_F(RegistryCommandsTest, KitInstallRefusesWhatItCannotDo) {
  struct Case { std::vector<std::string> args; std::string out; };
  const std::string from = payload().string(), p = profile().string(), r = kit_root().string();
  const std::string usage =
      "kit install --edition <claude|gemini|gpt> --root <학교 자료 폴더> (--profile <폴더> | --real) "
      "[--from <꾸러미>] [--office <시도 코드>]";
  // The cases also fix the order of checks. None of them passes --from, yet those with a missing
  // target, edition or root report that error and not the missing payload, which shows up only
  // once the rest is right. Edition words match exactly: "Claude", " gpt" with a space and
  // "kit-gemini" are all refused.
  const Case cases[] = {
      {{"kit"}, usage},
      {{"kit", "setup", "--profile", p}, usage},
      {{"kit", "install", "--edition", "claude", "--root", r}, kTargetMessage},
      {{"kit", "install", "--edition", "claude", "--root", r, "--profile", p, "--real"},
       "--profile 과 --real 은 같이 쓸 수 없습니다."},
      {{"kit", "install", "--root", r, "--profile", p}, "--edition claude|gemini|gpt 를 주세요"},
      {{"kit", "install", "--edition", "Claude", "--root", r, "--profile", p}, "--edition claude|gemini|gpt 를 주세요"},
      {{"kit", "install", "--edition", " gpt", "--root", r, "--profile", p}, "--edition claude|gemini|gpt 를 주세요"},
      {{"kit", "install", "--edition", "kit-gemini", "--root", r, "--profile", p}, "--edition claude|gemini|gpt 를 주세요"},
      {{"kit", "install", "--edition", "gpt", "--profile", p}, "--root <학교 자료 폴더> 를 주세요"},
      {{"kit", "install", "--edition", "gpt", "--root", r, "--profile", p},
       "도구 꾸러미를 찾지 못했습니다. --from <꾸러미 폴더> 를 주세요."},
  };
  for (const Case& c : cases) {
    auto run = cli(c.args);
    EXPECT_EQ(run.out, c.out + "\n") << c.args.size();
    EXPECT_EQ(run.code, 2) << c.out;
  }
  // Checked after all ten refusals and before the test makes the folder itself, so a refusal that
  // created the root on its way out would show here.
  EXPECT_FALSE(fs::exists(kit_root()));

  // This creates the session folder with a user's file in it and nothing from the kit, which is
  // what makes the next install treat the folder as foreign.
  write_file(session() / "내 것.txt", "mine");
  auto foreign = cli({"kit", "install", "--edition", "claude", "--root", r, "--profile", p, "--from", from});
  EXPECT_EQ(foreign.out, "이미 「00 업무 세션」 폴더가 있고 이 키트로 깐 것이 아닙니다 — 건드리지 않았습니다: " +
                             session().string() + "\n");
  EXPECT_EQ(foreign.code, 2);
  EXPECT_EQ(testing::read_file(session() / "내 것.txt"), "mine");
  EXPECT_FALSE(fs::exists(session() / "CLAUDE.md"));
}

// Installs one edition as text and another as JSON, then repeats the first. Besides the replies it
// checks that the choice lands in the profile's settings.json.
TEST_F(RegistryCommandsTest, KitInstallRepliesAndRecordsTheChoice) {
  const std::string from = payload().string(), p = profile().string(), r = kit_root().string();
  // The name given here is what the install fills into the school document, and office B10 is what
  // brings the line about unconfirmed addresses. The second install passes --office Q10 and
  // reports region_unchecked as false.
  write_file(profile() / "AppData" / "Roaming" / "VELLUMAR" / "settings.json",
             "{\"profile\": {\"name\": \"김교사\"}, \"school\": {\"office_code\": \"B10\", \"name\": \"가람초등학교\"}}");
  auto run = cli({"kit", "install", "--edition", "claude", "--root", r, "--profile", p, "--from", from});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out,
            "업무 세션 키트(Claude) → " + session().string() +
                "\n  설치됨 4 · 업데이트됨 0 · 최신 버전 0 · 선생님이 고친 파일(그대로 둠) 0"
                "\n  스킬 neis-school-diary 설치됨"
                "\n  학교 기본 정보 빈 칸 채움: 이름, 나이스에서 채울 칸 안내"
                "\n  고른 교육청의 나이스·업무포털 주소가 아직 확인되지 않았습니다. 키트 글의 주소를 확인해 주세요.\n");
  EXPECT_TRUE(fs::exists(profile() / ".claude" / "skills" / "neis-school-diary" / "SKILL.md"));
  EXPECT_TRUE(fs::exists(session() / "공통" / "키트 판.txt"));
  std::string settings = read_file(profile() / "AppData" / "Roaming" / "VELLUMAR" / "settings.json");
  // The root is compared in its JSON form, because a Windows path holds backslashes that are
  // escaped in the file.
  EXPECT_NE(settings.find("\"kit_root\": " + json_string(r)), std::string::npos) << settings;
  EXPECT_NE(settings.find("\"edition\": \"claude\""), std::string::npos) << settings;

  // Another edition into another root, with a checked office: "antigravity" is kept as given.
  const std::string r2 = (root() / "둘째").string();
  auto json = cli({"kit", "install", "--edition", "antigravity", "--root", r2, "--profile", p, "--from", from,
                   "--office", "Q10", "--json"});
  EXPECT_EQ(json.code, 0) << json.out;
  // The reply names the edition that was installed, "gemini", while settings.json keeps the word
  // the user typed, as checked below. This edition brings no skills here, so the list is empty and
  // not left out.
  EXPECT_EQ(json.out, "{\n  \"edition\": \"gemini\",\n  \"dst\": " + json_string((root() / "둘째" / "00 업무 세션").string()) +
                          ",\n  \"files\": {\n    \"new\": 2,\n    \"same\": 0,\n    \"updated\": 0,\n"
                          "    \"mine\": 0,\n    \"existing\": 0\n  },\n  \"skills\": [],\n"
                          "  \"region_unchecked\": false\n}\n");
  EXPECT_TRUE(fs::exists(root() / "둘째" / "00 업무 세션" / "GEMINI.md"));
  settings = read_file(profile() / "AppData" / "Roaming" / "VELLUMAR" / "settings.json");
  EXPECT_NE(settings.find("\"edition\": \"antigravity\""), std::string::npos) << settings;

  // The filled-in school document now counts as the teacher's own and is left alone.
  auto again = cli({"kit", "install", "--edition", "claude", "--root", r, "--profile", p, "--from", from});
  EXPECT_EQ(again.code, 0);
  // The four files of the first install are accounted for again: 0 new, 0 updated, 3 current and 1
  // edited. Only the beginning is compared, so what follows the skill line is left open.
  EXPECT_TRUE(again.out.starts_with("업무 세션 키트(Claude) → " + session().string() +
                                    "\n  설치됨 0 · 업데이트됨 0 · 최신 버전 3 · 선생님이 고친 파일(그대로 둠) 1\n  스킬 neis-school-diary 최신 버전"))
      << again.out;
}

// Follows two settings files from missing, through a partly failed apply, to both done, and then
// to a shape that cannot be edited. The steps share one profile, so each depends on the files the
// previous one left.
TEST_F(RegistryCommandsTest, PrivacyPlanAndApply) {
  const std::string p = profile().string();
  const fs::path claude = profile() / ".claude" / "settings.json";
  const fs::path codex = profile() / ".codex" / "config.toml";
  auto plan = cli({"privacy", "--profile", p});
  EXPECT_EQ(plan.code, 0);
  EXPECT_EQ(plan.out,
            "AI 학습에 내 자료 쓰지 않기 — 적을 곳(privacy apply 로 적음)\n"
            "  Claude Code (이 PC 에 없음) — " + claude.string() + "\n"
            "    env.DISABLE_TELEMETRY = \"1\" · env.DISABLE_ERROR_REPORTING = \"1\" · env.DISABLE_FEEDBACK_COMMAND = \"1\" · env.CLAUDE_CODE_DISABLE_FEEDBACK_SURVEY = \"1\"\n"
            "  Codex (이 PC 에 없음) — " + codex.string() + "\n"
            "    [analytics] enabled = false · [feedback] enabled = false\n"
            "계정 설정에서 끌 것(VELLUMAR 가 바꾸지 않음)\n"
            "  Claude: claude.ai → 설정 → 개인정보 보호에서 모델 개선(Help improve Claude)을 끕니다. API 키로 쓰면 처음부터 학습에 쓰지 않습니다. https://claude.ai/settings/data-privacy-controls\n"
            "  ChatGPT(Codex): chatgpt.com → 설정 → 데이터 제어에서 「모두를 위한 모델 개선」을 끕니다. https://chatgpt.com/#settings/DataControls\n"
            "  Antigravity: Antigravity 설정의 계정(Account)에서 「Enable Telemetry」를 끕니다. 끌 수 있는 설정 파일 키가 공개돼 있지 않아 VELLUMAR 가 대신 적지 않습니다. https://antigravity.google/docs/settings\n");

  auto untargeted = cli({"privacy", "apply"});
  EXPECT_EQ(untargeted.out, std::string(kTargetMessage) + "\n");
  EXPECT_EQ(untargeted.code, 2);

  // Claude Code passes over a settings.json with a comment: nothing written there is said to
  // take, the file stays as it is, Codex's is still done, and the reply fails.
  const std::string commented = "{\n  \"model\": \"opus\" // mine\n}\n";
  // The comment sits on the second line of this text, which is the line number the refusal below
  // reports.
  write_file(claude, commented);
  write_file(codex, "[analytics]\nenabled = true\n");
  auto partial = cli({"privacy", "apply", "--profile", p});
  EXPECT_EQ(partial.out, claude.string() +
                             " 못 적음 — Claude Code 가 이 파일을 읽지 못합니다(2 째 줄에 주석이 있음) — 그 "
                             "자리를 고치기 전에는 이 설정이 먹지 않습니다\n" +
                             codex.string() + " 적음(백업 남김)\n");
  // Code 1 means that some file was left out, unlike the 2 given above when no target was named
  // and nothing was tried.
  EXPECT_EQ(partial.code, 1);
  EXPECT_EQ(read_file(claude), commented);
  // The existing value is changed in place and the missing [feedback] table is added at the end.
  EXPECT_EQ(read_file(codex), "[analytics]\nenabled = false\n[feedback]\nenabled = false\n");

  // With the comment gone Claude's file can be written. Codex's was done by the partial run, so a
  // repeated apply picks up just what was left.
  write_file(claude, "{\n  \"model\": \"opus\"\n}\n");
  auto applied = cli({"privacy", "apply", "--profile", p});
  EXPECT_EQ(applied.out, claude.string() + " 적음(백업 남김)\n" + codex.string() + " 이미 적혀 있음\n");
  EXPECT_EQ(applied.code, 0);
  // The filled-in school document now counts as the teacher's own and is left alone.
  auto again = cli({"privacy", "apply", "--profile", p});
  // A second apply finds both settings in place and reports no new write or backup.
  EXPECT_EQ(again.out, claude.string() + " 이미 적혀 있음\n" + codex.string() + " 이미 적혀 있음\n");
  auto done = cli({"privacy", "--profile", p});
  EXPECT_NE(done.out.find("  Claude Code (이미 적힘) — "), std::string::npos) << done.out;
  EXPECT_NE(done.out.find("  Codex (이미 적힘) — "), std::string::npos) << done.out;
  auto json = cli({"privacy", "--profile", p, "--json"});
  EXPECT_TRUE(json.out.starts_with("{\n  \"files\": [\n    {\n      \"ai\": \"Claude Code\",\n")) << json.out;
  EXPECT_EQ(json.code, 0);

  // A dotted key at the top level holds the same setting without a [feedback] table, a shape the
  // writer refuses. The file must then keep its exact text, and Claude's finished file does not
  // hide the failure.
  write_file(codex, "feedback.enabled = true\n");
  auto refused = cli({"privacy", "apply", "--profile", p});
  EXPECT_EQ(refused.out, claude.string() + " 이미 적혀 있음\n" + codex.string() +
                             " 못 적음 — config.toml 을 자리만 고칠 수 없는 꼴입니다(feedback 를 맨 위에 한 줄로 적음)\n");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(read_file(codex), "feedback.enabled = true\n");
}

TEST_F(RegistryCommandsTest, SkillsCheckAndFix) {
  const std::string from = payload().string(), p = profile().string(), w = session().string();
  // Without --from the program falls back to the folder SetUp put in VELLUMAR_PAYLOAD, which does
  // not exist.
  auto no_payload = cli({"skills", "--profile", p});
  EXPECT_EQ(no_payload.out, "꾸러미(payload)를 찾지 못했습니다. --from 으로 주세요\n");
  EXPECT_EQ(no_payload.code, 2);

  auto check = cli({"skills", "--from", from, "--profile", p});
  EXPECT_EQ(check.code, 0);
  // Claude Code's skills live in the profile, so they can be checked at once. Codex and
  // Antigravity need a work folder, and none is given here, so they show "-" and a reason in place
  // of counts.
  EXPECT_EQ(check.out,
            "Claude Code · " + (profile() / ".claude" / "skills").string() + " · 1개 중 최신 0 · 없음 1\n"
            "    neis-school-diary          없음\n"
            "Claude 데스크톱 · - · Code 탭은 위 Claude Code 와 같은 자리를 씁니다. 채팅 쪽 스킬은 선생님의 Claude 웹 계정에 올리는 것이라 VELLUMAR 가 살펴볼 수 없습니다.\n"
            "Codex · - · 업무 폴더가 아직 없습니다(설정 → 업무 폴더)\n"
            "Antigravity · - · 업무 폴더가 아직 없습니다(설정 → 업무 폴더)\n");
  auto json = cli({"skills", "--from", from, "--profile", p, "--json"});
  EXPECT_TRUE(json.out.starts_with("[\n  {\n    \"ai\": \"claude-code\",\n    \"label\": \"Claude Code\",\n")) << json.out;

  auto untargeted = cli({"skills", "fix", "--from", from});
  EXPECT_EQ(untargeted.out, std::string(kTargetMessage) + "\n");
  EXPECT_EQ(untargeted.code, 2);

  // The session folder serves as the work folder passed with --work from here on.
  fs::create_directories(session());
  // `--target` fixes that agent's skills alone.
  auto unknown = cli({"skills", "fix", "--from", from, "--profile", p, "--work", w, "--target", "gemini"});
  // "gemini" is a kit edition but not a target word here; the reply lists the four that are.
  EXPECT_EQ(unknown.out, "모르는 AI 입니다: gemini (code · desktop · antigravity · codex)\n");
  EXPECT_EQ(unknown.code, 2);
  auto codex_only = cli({"skills", "fix", "--from", from, "--profile", p, "--work", w, "--target", "codex"});
  EXPECT_EQ(codex_only.out, "Codex · plan · 놓음\nCodex · report · 놓음\n");
  EXPECT_EQ(codex_only.code, 0);
  EXPECT_TRUE(fs::exists(session() / ".agents" / "skills" / "report" / "SKILL.md"));
  // Claude's skill must still be missing, which proves the narrowing and leaves the unrestricted
  // fix below something to do.
  EXPECT_FALSE(fs::exists(profile() / ".claude" / "skills" / "neis-school-diary"));
  auto fixed = cli({"skills", "fix", "--from", from, "--profile", p, "--work", w});
  // Codex's two skills are already in place, so they get no line; a fix reports what it changed.
  EXPECT_EQ(fixed.out, "Claude Code · neis-school-diary · 놓음\n");
  EXPECT_EQ(fixed.code, 0);

  // The teacher's edit stays unless forced; a force value without ":" forces nothing.
  fs::path skill = profile() / ".claude" / "skills" / "neis-school-diary" / "SKILL.md";
  write_file(skill, "고친 판\n");
  auto kept = cli({"skills", "fix", "--from", from, "--profile", p, "--work", w, "--force", "claude-code", "--json"});
  EXPECT_EQ(kept.out, "[\n  \"고칠 것이 없습니다\"\n]\n");
  EXPECT_EQ(read_file(skill), "고친 판\n");
  // Backups go under this folder, as the last check shows, so its absence means that leaving the
  // edit alone made no backup either.
  EXPECT_FALSE(fs::exists(profile() / "AppData" / "Roaming" / "VELLUMAR"));

  auto forced = cli({"skills", "fix", "--from", from, "--profile", p, "--work", w, "--force", "claude-code:neis-school-diary"});
  ASSERT_EQ(forced.code, 0);
  std::string first = "Claude Code · neis-school-diary · 키트 판으로 바꿈(고친 판 백업)\n백업: ";
  ASSERT_TRUE(forced.out.starts_with(first)) << forced.out;
  // What follows the fixed beginning is the backup path and one line break, and the final -1 drops
  // that break. The check above must stop the test on a mismatch, since substr throws when the
  // output is shorter than the beginning.
  fs::path backup = forced.out.substr(first.size(), forced.out.size() - first.size() - 1);
  // The backup is laid out by agent and skill, and it holds the teacher's text, not the kit's.
  EXPECT_EQ(read_file(backup / "claude-code" / "neis-school-diary" / "SKILL.md"), "고친 판\n");
  // Only the parent is compared, so the backup folder's own name is left open.
  EXPECT_EQ(backup.parent_path(), profile() / "AppData" / "Roaming" / "VELLUMAR");
}

}  // namespace
}  // namespace vellumar::cli

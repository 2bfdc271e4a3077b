// The profile, reference, secret and legacy commands, run through the built console program.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "testsupport/launchable_files.h"
#include "testsupport/regex_matcher.h"
#include "testsupport/run_program.h"
#include "testsupport/system_texts.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::run_program;
using testing::write_file;
using ::testing::HasSubstr;
using vellumar::testing::FullyMatchesRegex;
using vellumar::testing::regex_escaped;
using ::testing::Not;

const std::string kEmptyProfile =
    "{\n  \"name\": \"\",\n  \"position\": \"\",\n  \"duties\": [],\n  \"duty_file\": \"\",\n"
    "  \"kit_root\": \"\",\n  \"edition\": \"\",\n  \"account\": \"\"\n}\n";

class WorkspaceCommandsTest : public testing::TempHomeTest {
 protected:
  testing::ProgramRun cli(std::vector<std::string> args, testing::RunOptions options = {}) {
    return run_program(VELLUMAR_CLI_PATH, args, options);
  }
  fs::path settings() const { return roaming() / "VELLUMAR" / "settings.json"; }
  // The opener runs on after the command has replied: its log, once it holds `size` bytes.
  std::string log_once(const fs::path& log, std::size_t size) {
    for (int wait = 0; wait < 500 && read_file(log).size() < size; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return read_file(log);
  }
};

TEST_F(WorkspaceCommandsTest, MeShowsTheProfile) {
  for (std::vector<std::string> args : {std::vector<std::string>{"me"}, {"me", "show"}, {"me", "--json"}}) {
    auto run = cli(args);
    EXPECT_EQ(run.out, kEmptyProfile);
    EXPECT_EQ(run.code, 0);
  }
  auto run = cli({"me"}, {.env = {{"USERPROFILE", std::nullopt}, {"HOME", std::nullopt}}});
  EXPECT_EQ(run.out, testing::no_user_dirs_text() + "\n");
  EXPECT_EQ(run.code, 2);
}

TEST_F(WorkspaceCommandsTest, MeSetNeedsATargetAndStoresTheFields) {
  auto refused = cli({"me", "set", "--name", "김하나"});
  EXPECT_EQ(refused.out, "어디에 할지 적어야 합니다: --profile <폴더>(임시 프로필) 또는 --real(이 PC).\n");
  EXPECT_EQ(refused.code, 2);
  auto both = cli({"me", "set", "--real", "--profile", root().string(), "--name", "김하나"});
  EXPECT_EQ(both.out, "--profile 과 --real 은 같이 쓸 수 없습니다.\n");
  EXPECT_FALSE(fs::exists(settings()));

  auto set = cli({"me", "set", "--real", "--name", "김하나", "--position", "교사", "--duty-file",
                  "업무.hwp", "--duties", " ,정보· 학년부장 ,·\u3000"});
  EXPECT_EQ(set.code, 0);
  const std::string saved =
      "{\n  \"name\": \"김하나\",\n  \"position\": \"교사\",\n  \"duties\": [\n    \"정보\",\n"
      "    \"학년부장\"\n  ],\n  \"duty_file\": \"업무.hwp\",\n  \"kit_root\": \"\",\n"
      "  \"edition\": \"\",\n  \"account\": \"\"\n}\n";
  EXPECT_EQ(set.out, saved);
  EXPECT_EQ(cli({"me"}).out, saved);

  // An option without a value changes nothing; separators alone empty the duties.
  auto again = cli({"me", "set", "--real", "--name", "--duties", ",·"});
  EXPECT_THAT(again.out, HasSubstr("\"name\": \"김하나\""));
  EXPECT_THAT(again.out, HasSubstr("\"duties\": []"));

  // --profile stands in for the home folder.
  fs::path profile = root() / "profile";
  auto stand_in = cli({"me", "set", "--profile", profile.string(), "--name", "박"});
  EXPECT_EQ(stand_in.code, 0);
  EXPECT_TRUE(fs::exists(profile / "AppData" / "Roaming" / "VELLUMAR" / "settings.json"));
  EXPECT_THAT(cli({"me", "--profile", profile.string()}).out, HasSubstr("\"name\": \"박\""));
  EXPECT_THAT(cli({"me"}).out, HasSubstr("\"name\": \"김하나\""));
}

TEST_F(WorkspaceCommandsTest, MeSetFillsTheSchoolDocument) {
  fs::path kit = root() / "학교 자료";
  fs::path doc = kit / "00 업무 세션" / "공통" / "학교 기본 정보.md";
  write_file(doc, "| 이름 |  |  |\n| 직위 |  |  |\n");
  write_file(kit / "00 업무 세션" / "공통" / "키트 판.txt", "1");
  write_file(settings(), nlohmann::json({{"profile", {{"kit_root", kit.string()}}}}).dump());
  auto run = cli({"me", "set", "--real", "--name", "김하나"});
  EXPECT_EQ(run.out, "저장함. 학교 기본 정보 빈 칸 채움: 이름, 나이스에서 채울 칸 안내\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_THAT(read_file(doc), HasSubstr("| 이름 | 김하나 | VELLUMAR 첫 실행 |\n| 직위 |  |  |\n"));
  // Nothing more to fill: the profile is printed.
  auto second = cli({"me", "set", "--real", "--duty-file", "업무분장.hwp"});
  EXPECT_THAT(second.out, HasSubstr("\"duty_file\": \"업무분장.hwp\""));
  EXPECT_EQ(second.code, 0);
  EXPECT_THAT(read_file(doc), HasSubstr("| 이름 | 김하나 | VELLUMAR 첫 실행 |\n| 직위 |  |  |\n"));
}

TEST_F(WorkspaceCommandsTest, DbListsAndAddsReferences) {
  auto first = cli({"db"});
  EXPECT_EQ(first.code, 0);
  EXPECT_THAT(first.out, HasSubstr("[자료] 2022 개정 교육과정 원문·해설서 · 홈페이지 · https://"));
  EXPECT_THAT(first.out, HasSubstr(" — 국가교육과정정보센터(NCIC)."));
  EXPECT_THAT(first.out, HasSubstr("  (id default-3)\n"));
  EXPECT_TRUE(fs::exists(data() / "refs.json"));
  // Always the data folder, never the stand-in profile.
  EXPECT_EQ(cli({"db", "list", "--profile", (root() / "p").string()}).out, first.out);

  EXPECT_EQ(cli({"db", "list", "--group", "양식"}).out, "적어 둔 자료·양식이 없습니다\n");
  EXPECT_EQ(cli({"db", "--group", "없는 칸"}).out, "적어 둔 자료·양식이 없습니다\n");

  auto added = cli({"db", "add", "--name", "학년 시간표", "--url", "https://docs.google.com/spreadsheets/d/x",
                    "--group", "양식", "--note", "매주 고침"});
  EXPECT_EQ(added.code, 0);
  EXPECT_THAT(added.out, FullyMatchesRegex("적음: \\[양식\\] 학년 시간표 \\(구글 시트, id [0-9]{17}\\)\n"));
  std::string id = added.out.substr(added.out.find("id ") + 3, 17);

  auto forms = cli({"db", "list", "--group", "양식"});
  EXPECT_EQ(forms.out, "[양식] 학년 시간표 · 구글 시트 · https://docs.google.com/spreadsheets/d/x — 매주 고침  (id " +
                           id + ")\n");
  auto json = cli({"db", "list", "--group", "양식", "--json"});
  EXPECT_EQ(json.out, "[\n  {\n    \"id\": \"" + id +
                          "\",\n    \"group\": \"양식\",\n    \"name\": \"학년 시간표\",\n"
                          "    \"url\": \"https://docs.google.com/spreadsheets/d/x\",\n"
                          "    \"note\": \"매주 고침\",\n    \"kind\": \"구글 시트\"\n  }\n]\n");
  EXPECT_EQ(cli({"db", "list", "--group", "없음", "--json"}).out, "[]\n");

  // Changing by id keeps the id.
  auto changed = cli({"db", "add", "--id", id, "--name", "새 이름", "--url", "https://forms.gle/abc"});
  EXPECT_EQ(changed.out, "적음: [자료] 새 이름 (구글 설문, id " + id + ")\n");

  write_file(root() / "run.bat", "x");
  struct Case { std::vector<std::string> args; std::string out; } refusals[] = {
      {{"db", "add", "--url", "https://a.example.kr"}, "이름을 적어 주세요"},
      {{"db", "add", "--name", "x", "--url", "https://a.example.kr", "--group", "기타"}, "칸은 자료·양식 중 하나입니다"},
      {{"db", "add", "--name", "x", "--url", (root() / "run.bat").string()}, "실행 파일은 적지 않습니다"},
      {{"db", "add", "--name", "x"}, "https:// 로 시작하는 주소나 이 PC 에 있는 파일·폴더 자리를 적어 주세요"},
      {{"db", "frob"}, "db list | db add --name <이름> --url <주소> [--group 자료|양식] [--note <메모>] | db upload "
                       "--file <파일> | db remove --id <번호> | db open --id <번호>"},
  };
  for (const auto& c : refusals) {
    auto run = cli(c.args);
    EXPECT_EQ(run.out, c.out + "\n");
    EXPECT_EQ(run.code, 2) << c.out;
  }
}

TEST_F(WorkspaceCommandsTest, DbUploadAndRemove) {
  write_file(root() / "a" / "주간 보고.hwp", "one");
  write_file(root() / "b" / "주간 보고.hwp", "two");
  auto first = cli({"db", "upload", "--file", (root() / "a" / "주간 보고.hwp").string()});
  auto second = cli({"db", "upload", "--file", (root() / "b" / "주간 보고.hwp").string(), "--name", " 둘째 "});
  fs::path forms = data() / "양식";
  EXPECT_THAT(first.out, FullyMatchesRegex("올림: \\[양식\\] 주간 보고 → " + regex_escaped((forms / "주간 보고.hwp").string()) +
                                                 " \\(id [0-9]{17}\\)\n"));
  EXPECT_THAT(second.out, HasSubstr("올림: [양식] 둘째 → " + (forms / "주간 보고(2).hwp").string() + " (id "));
  EXPECT_EQ(read_file(forms / "주간 보고(2).hwp"), "two");

  fs::path exact = root() / "exact.pdf", over = root() / "over.pdf";
  write_file(exact, "");
  write_file(over, "");
  fs::resize_file(exact, 52428800);
  fs::resize_file(over, 52428801);
  write_file(root() / "setup.EXE", "x");
  struct Case { std::vector<std::string> args; std::string out; } refusals[] = {
      {{"db", "upload"}, "파일을 찾지 못했습니다"},
      {{"db", "upload", "--file", (root() / "none.pdf").string()}, "파일을 찾지 못했습니다"},
      {{"db", "upload", "--file", root().string()}, "파일을 골라 주세요"},
      {{"db", "upload", "--file", (root() / "setup.EXE").string()}, "실행 파일은 올리지 않습니다"},
      {{"db", "upload", "--file", over.string()}, "50MB 보다 큰 파일은 올리지 않습니다(구글 드라이브 링크를 적어 주세요)"},
  };
  for (const auto& c : refusals) {
    auto run = cli(c.args);
    EXPECT_EQ(run.out, c.out + "\n");
    EXPECT_EQ(run.code, 2) << c.out;
  }
  EXPECT_EQ(cli({"db", "upload", "--file", exact.string()}).code, 0);

  auto id_of = [&](const std::string& out) { return out.substr(out.rfind("id ") + 3, 17); };
  // Removing an uploaded form deletes its copy; a reference elsewhere keeps its file.
  EXPECT_EQ(cli({"db", "remove", "--id", id_of(first.out)}).out, "지움\n");
  EXPECT_FALSE(fs::exists(forms / "주간 보고.hwp"));
  EXPECT_TRUE(fs::exists(forms / "주간 보고(2).hwp"));
  auto outside = cli({"db", "add", "--name", "원본", "--url", (root() / "a" / "주간 보고.hwp").string()});
  EXPECT_EQ(cli({"db", "remove", "--id", id_of(outside.out)}).code, 0);
  EXPECT_EQ(read_file(root() / "a" / "주간 보고.hwp"), "one");

  for (std::vector<std::string> args : {std::vector<std::string>{"db", "remove"}, {"db", "remove", "--id", "nope"},
                                        {"db", "open"}, {"db", "open", "--id"}}) {
    auto run = cli(args);
    EXPECT_EQ(run.out, "그 번호가 없습니다\n");
    EXPECT_EQ(run.code, 2);
  }
  auto list = cli({"db", "list", "--json"});
  auto parsed = nlohmann::json::parse(list.out);
  for (const auto& r : parsed) EXPECT_NE(r["name"], "주간 보고");
}

TEST_F(WorkspaceCommandsTest, DbRemoveOnADamagedListKeepsTheDamagedBytes) {
  const std::string damaged = "{\"items\": [{\"id\": \"mine\", \"name\": \"내 자료\"";
  write_file(data() / "refs.json", damaged);
  auto run = cli({"db", "remove", "--id", "default-3"});
  EXPECT_EQ(run.out, "지움\n");
  EXPECT_EQ(run.code, 0);
  int kept = 0;
  for (const auto& e : fs::directory_iterator(data()))
    if (e.path().filename().string().starts_with("refs.json.bad-")) kept += read_file(e.path()) == damaged;
  EXPECT_EQ(kept, 1);
  EXPECT_THAT(cli({"db"}).out, Not(HasSubstr("(id default-3)")));
}

TEST_F(WorkspaceCommandsTest, DbOpenChecksBeforeHandingOver) {
  fs::path bin = root() / "bin", log = root() / "opened.txt";
  write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$OPEN_LOG\"\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  write_file(root() / "plan.pdf", "x");
  write_file(data() / "refs.json", nlohmann::json({
      {"items", {{{"id", "web"}, {"name", "누리집"}, {"url", " https://school.example.kr "}},
                 {{"id", "file"}, {"name", "계획"}, {"url", (root() / "plan.pdf").string()}},
                 {{"id", "gone"}, {"name", "옮김"}, {"url", (root() / "gone.pdf").string()}},
                 {{"id", "exe"}, {"name", "실행"}, {"url", (root() / "plan.cmd").string()}}}},
      {"seeded", {"default-1", "default-2", "default-3", "default-4"}}}).dump());
  write_file(root() / "plan.cmd", "x");
  testing::RunOptions opts;
  opts.env = {{"PATH", bin.string() + ":/usr/bin:/bin"}, {"OPEN_LOG", log.string()}};

  const std::string opened = "https://school.example.kr\n" + (root() / "plan.pdf").string() + "\n";
  EXPECT_EQ(cli({"db", "open", "--id", "web"}, opts).out, "엶: 누리집\n");
  log_once(log, opened.find('\n') + 1);
  EXPECT_EQ(cli({"db", "open", "--id", "file"}, opts).out, "엶: 계획\n");
  log_once(log, opened.size());
  auto gone = cli({"db", "open", "--id", "gone"}, opts);
  EXPECT_EQ(gone.out, "그 자리에 파일이 없습니다(옮겼거나 지웠을 수 있습니다)\n");
  EXPECT_EQ(gone.code, 2);
  auto exe = cli({"db", "open", "--id", "exe"}, opts);
  EXPECT_EQ(exe.out, "실행 파일은 열지 않습니다\n");
  EXPECT_EQ(exe.code, 2);
  EXPECT_EQ(read_file(log), opened);

  // An opener that keeps what it opened in the foreground does not hold the command up.
  write_file(bin / "xdg-open", "#!/bin/sh\nsleep 11\n");
  auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(cli({"db", "open", "--id", "file"}, opts).out, "엶: 계획\n");
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));

  // No opener at all.
  opts.env[0].second = (root() / "empty").string();
  auto none = cli({"db", "open", "--id", "web"}, opts);
  EXPECT_EQ(none.code, 2);
  EXPECT_THAT(none.out, Not(HasSubstr("엶")));
}

TEST_F(WorkspaceCommandsTest, DbNeverHandsWhatRunsToTheOpener) {
  fs::path bin = root() / "bin", log = root() / "opened.txt";
  write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$OPEN_LOG\"\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  testing::RunOptions opts;
  opts.env = {{"PATH", bin.string() + ":/usr/bin:/bin"}, {"OPEN_LOG", log.string()}};
  std::vector<fs::path> runs = testing::make_launchable_files(root() / "받은 것");
  runs.push_back("/bin/sh");
  std::vector<fs::path> docs = testing::make_harmless_documents(root() / "문서");

  nlohmann::json items = nlohmann::json::array();
  for (std::size_t i = 0; i < runs.size(); ++i)
    items.push_back({{"id", "run-" + std::to_string(i)}, {"name", "받은 것"}, {"url", runs[i].string()}});
  for (std::size_t i = 0; i < docs.size(); ++i)
    items.push_back({{"id", "doc-" + std::to_string(i)}, {"name", "문서"}, {"url", docs[i].string()}});
  write_file(data() / "refs.json",
             nlohmann::json({{"items", items}, {"seeded", {"default-1", "default-2", "default-3", "default-4"}}}).dump());

  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(runs[i].string());
    struct Call {
      std::vector<std::string> args;
      std::string out;
    } calls[] = {
        {{"db", "add", "--name", "x", "--url", runs[i].string()}, "실행 파일은 적지 않습니다\n"},
        {{"db", "upload", "--file", runs[i].string()}, "실행 파일은 올리지 않습니다\n"},
        {{"db", "open", "--id", "run-" + std::to_string(i)}, "실행 파일은 열지 않습니다\n"},
    };
    for (const Call& c : calls) {
      auto run = cli(c.args, opts);
      EXPECT_EQ(run.out, c.out) << c.args[1];
      EXPECT_EQ(run.code, 2) << c.args[1];
    }
  }
  EXPECT_FALSE(fs::exists(data() / "양식"));

  std::string expected;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    EXPECT_EQ(cli({"db", "open", "--id", "doc-" + std::to_string(i)}, opts).out, "엶: 문서\n");
    expected += docs[i].string() + "\n";
    EXPECT_EQ(log_once(log, expected.size()), expected);
  }
}

TEST_F(WorkspaceCommandsTest, SecretsComeFromStandardInputAndAreNeverShown) {
  const std::string secret = "oc-7f3a9zq";
  auto all_output = std::string();
  auto run = [&](std::vector<std::string> args, std::string in = "") {
    testing::RunOptions opts;
    opts.stdin_bytes = std::move(in);
    auto r = cli(std::move(args), opts);
    all_output += r.out + r.err;
    return r;
  };
  EXPECT_EQ(run({"secret"}).out, "law-oc: 없음\n");
  for (std::string empty : {"", " \n\t \r\n"}) {
    auto refused = run({"secret", "set"}, empty);
    EXPECT_EQ(refused.out, "값을 표준 입력으로 주세요(예: 파일에서 리다이렉트). 명령줄에 적지 않습니다.\n");
    EXPECT_EQ(refused.code, 2);
  }
  auto flood = run({"secret", "set"}, std::string(1 << 20, 'k'));
  EXPECT_EQ(flood.out, "입력이 너무 큽니다(64 KiB까지 읽습니다)\n");
  EXPECT_EQ(flood.code, 2);
  EXPECT_FALSE(fs::exists(vault() / "law-oc"));

  // The reply names this system's store.
#ifdef _WIN32
  const std::string store = "윈도우 자격 증명 보관소";
#else
  const std::string store = "Secret Service 키 모음";
#endif
  auto stored = run({"secret", "set"}, "  " + secret + " \r\n");
  EXPECT_EQ(stored.out, "law-oc: " + store + "에 넣었습니다\n");
  EXPECT_EQ(stored.code, 0);
  EXPECT_EQ(read_file(vault() / "law-oc"), secret);
  EXPECT_EQ(run({"secret"}).out, "law-oc: 있음\n");
  EXPECT_EQ(run({"secret", "status", "remote/notes"}).out, "law-oc: 있음\n");
  EXPECT_EQ(run({"secret", "--json"}).out, "law-oc: 있음\n");

  auto named = run({"secret", "set", "remote/notes"}, secret + "-2");
  EXPECT_EQ(named.out, "remote/notes: " + store + "에 넣었습니다\n");
  EXPECT_EQ(read_file(vault() / "remote" / "notes"), secret + "-2");
  auto bad_key = run({"secret", "set", "../x"}, secret);
  EXPECT_EQ(bad_key.code, 2);

  EXPECT_EQ(run({"secret", "delete", "never-stored"}).out, "never-stored: 지웠습니다\n");
  auto removed = run({"secret", "delete"});
  EXPECT_EQ(removed.out, "law-oc: 지웠습니다\n");
  EXPECT_EQ(removed.code, 0);
  EXPECT_EQ(run({"secret"}).out, "law-oc: 없음\n");
  EXPECT_THAT(all_output, Not(HasSubstr(secret)));
}

// A test vault that is no absolute folder is refused: secrets never land in the current folder
// under a reply that they went into the credential store.
TEST_F(WorkspaceCommandsTest, SecretsRefuseATestVaultThatIsNoAbsoluteFolder) {
  const fs::path here = root() / "here";
  fs::create_directories(here / "vault");
  for (const char* folder : {"", "vault"}) {
    SCOPED_TRACE(folder);
    for (std::vector<std::string> args : {std::vector<std::string>{"secret", "set"}, {"secret", "delete"}}) {
      testing::RunOptions options;
      options.env = {{"VELLUMAR_TEST_VAULT", folder}};
      options.cwd = here;
      options.stdin_bytes = "oc-7f3a9zq";
      auto run = cli(args, options);
      EXPECT_EQ(run.out,
                fmt::format("시험 보관소 폴더(VELLUMAR_TEST_VAULT)가 절대 경로가 아닙니다: '{}'\n", folder));
      EXPECT_EQ(run.code, 2);
    }
  }
  EXPECT_FALSE(fs::exists(here / "law-oc"));
  EXPECT_TRUE(fs::is_empty(here / "vault"));
}

TEST_F(WorkspaceCommandsTest, LegacyListsOlderPrograms) {
  EXPECT_EQ(cli({"legacy"}).out, "옛 프로그램이 없습니다\n");
  EXPECT_EQ(cli({"legacy", "--json"}).out, "[]\n");

  fs::create_directories(local() / "VellumarPrior" / "app");
  write_file(local() / "Programs" / "NOCTILA" / "NOCTILA.exe", "");
  write_file(local() / "Programs" / "NOCTILA" / "Uninstall NOCTILA.exe", "");
  auto text = cli({"legacy"});
  EXPECT_EQ(text.code, 0);
  EXPECT_EQ(text.out,
            "VELLUMAR 1.x — " + (local() / "VellumarPrior" / "app").string() +
                "\n  예전 VELLUMAR(1.x)입니다. 도구·AI 연결·업무 폴더는 지금 VELLUMAR 가 그대로 씁니다. "
                "1.x 프로그램 폴더는 더 쓰지 않으니 지워도 됩니다.\n"
                "NOCTILA — " + (local() / "Programs" / "NOCTILA").string() +
                "\n  상황판 앱 NOCTILA 입니다. 상황판·세컨드 브레인·캘린더가 모두 VELLUMAR 안에 들어와 "
                "따로 켤 필요가 없습니다.\n");
  auto json = nlohmann::ordered_json::parse(cli({"legacy", "--json"}).out);
  ASSERT_EQ(json.size(), 2u);
  EXPECT_EQ(json[0].dump(), nlohmann::ordered_json({{"id", "vellumar1"}, {"label", "VELLUMAR 1.x"},
                                                    {"path", (local() / "VellumarPrior" / "app").string()},
                                                    {"uninstaller", nullptr}, {"note", json[0]["note"]}}).dump());
  EXPECT_EQ(json[1]["uninstaller"], (local() / "Programs" / "NOCTILA" / "Uninstall NOCTILA.exe").string());

  // --profile looks under the stand-in home instead.
  EXPECT_EQ(cli({"legacy", "--profile", (root() / "other").string()}).out, "옛 프로그램이 없습니다\n");
}

}  // namespace
}  // namespace vellumar::cli

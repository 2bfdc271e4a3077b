// The install, mcp-update and update commands run as a child against loopback servers.
#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <mutex>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/install/digest.h"
#include "core/install/installer_download.h"
#include "core/install/test_archives.h"
#include "platform/system_info.h"
#include "testsupport/json_text.h"
#include "testsupport/loopback_server.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
using vellumar::testing::json_string;
namespace fs = std::filesystem;
using namespace vellumar::install::testing;
using testing::LoopbackServer;
using testing::read_file;
using testing::run_program;
using testing::RunOptions;
using testing::write_file;

class InstallCommands : public testing::TempHomeTest {
 protected:
  LoopbackServer server;
  std::mutex mu;
  std::map<std::string, std::string> served;  // target -> body; others get 404
  std::set<std::string> flooded;               // targets answered with a gigabyte of spaces
  std::atomic<std::size_t> flood_sent{0};
  std::set<std::string> slow;                 // targets sent piece by piece
  RunOptions opts;

  void SetUp() override {
    TempHomeTest::SetUp();
    server.server().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu);
      if (flooded.contains(req.target)) return testing::reply_with_spaces(res, std::size_t{1} << 30, flood_sent);
      auto it = served.find(req.target);
      if (it == served.end()) {
        res.status = 404;
        return;
      }
      if (slow.contains(req.target)) {
        // In small pieces with pauses, so that downloads at once overlap.
        const std::string body = it->second;
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                   return sink.write(body.data() + offset, std::min<std::size_t>(length, 8192));
                                 });
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    server.start();
    opts.env = {{"VELLUMAR_PAYLOAD", std::nullopt},
                {"VELLUMAR_UPDATE_TEST", "1"},
                {"VELLUMAR_UPDATE_FEED", server.url("/feed/latest.json")},
                {"VELLUMAR_TOOLS_FEED", server.url("/feed/tools.json")},
                {"VELLUMAR_NPM_REGISTRY", server.url("/npm/")},
                {"TMPDIR", root().string()}};
  }
  void serve(const std::string& target, std::string body) {
    std::lock_guard lock(mu);
    served[target] = std::move(body);
  }
  testing::ProgramRun cli(const std::vector<std::string>& args) {
    return run_program(VELLUMAR_CLI_PATH, args, opts);
  }
  fs::path profile() { return root() / "p"; }
  fs::path programs() { return profile() / "AppData" / "Local" / "Programs"; }

  // A payload with a good "docs" item and a "law" item whose digest is written in upper case.
  fs::path payload() {
    fs::path p = root() / "payload";
    fs::create_directories(p);
    write_archive(p / "docs.zip", ArchiveKind::zip, {file_entry("docs/docs-mcp.mjs", "d")});
    write_archive(p / "law.zip", ArchiveKind::zip, {file_entry("law/law-mcp.mjs", "l")});
    std::string law = *install::file_sha256(p / "law.zip");
    for (char& c : law) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    nlohmann::json list = {
        {"built", "t"},
        {"items",
         {{"docs", {{"version", "1.0.0"}, {"kind", "zip"}, {"path", "docs.zip"},
                    {"check", "docs-mcp.mjs"}, {"sha256", *install::file_sha256(p / "docs.zip")}}},
          {"law", {{"version", "1.0.0"}, {"kind", "zip"}, {"path", "law.zip"},
                   {"check", "law-mcp.mjs"}, {"sha256", law}}}}}};
    write_file(p / "payload.json", list.dump());
    return p;
  }
};

TEST_F(InstallCommands, InstallTargetAndPayloadChecks) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"install", "--tools"},
       "install 은 어디에 놓을지 적어야 합니다: --profile <폴더>(임시 프로필) 또는 --real(이 PC).\n"},
      {{"install", "--tools", "--profile", profile().string(), "--real", "--from", payload().string()},
       "--profile 과 --real 은 같이 쓸 수 없습니다.\n"},
      {{"install", "--tools", "--real"}, "도구 꾸러미를 찾지 못했습니다. --from <꾸러미 폴더> 를 주세요.\n"},
      {{"install", "--real", "--from", (root() / "none").string()},
       "꾸러미 목록(payload.json)을 읽지 못했습니다: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    auto run = cli(c.args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.code, 2);
  }
  EXPECT_FALSE(fs::exists(local() / "Programs"));
  EXPECT_FALSE(fs::exists(programs()));
}

TEST_F(InstallCommands, InstallReportsEveryItemAndExitsByTheWorstOutcome) {
  const std::string from = payload().string();
  auto run = cli({"install", "--tools", "--profile", profile().string(), "--from", from});
  EXPECT_EQ(run.out, "도구 놓기 → " + programs().string() +
                         "\n  docs           놓음 · 설치됨\n"
                         "  law            실패 · 꾸러미가 깨졌습니다(sha256 이 다름)\n");
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(read_file(programs() / "docs-mcp/docs-mcp.mjs"), "d");
  EXPECT_FALSE(fs::exists(programs() / "law-mcp"));

  run = cli({"install", "--profile", profile().string(), "--from", from, "docs", "--json"});
  EXPECT_EQ(run.out, "[\n  {\n    \"id\": \"docs\",\n    \"folder\": " + json_string((programs() / "docs-mcp").string()) +
                         ",\n    \"result\": \"kept\",\n    \"decision\": \"최신 버전\"\n  }\n]\n");
  EXPECT_EQ(run.code, 0);
}

TEST_F(InstallCommands, McpUpdateCheckWithTheFeedDown) {
  opts.env.push_back({"VELLUMAR_UPDATE_TEST", std::nullopt});  // the loopback feed is refused
  auto run = cli({"mcp-update", "--profile", profile().string()});
  EXPECT_EQ(run.out,
            "(업데이트 주소의 도구 목록을 못 읽어 설치본 목록만 봄: https 주소만 받습니다)\n"
            "  hwpx           깔린 판 -        받을 판 -        미설치\n"
            "  claude-hands   깔린 판 -        받을 판 -        미설치\n"
            "  kakao-pc       깔린 판 -        받을 판 -        미설치\n");
  EXPECT_EQ(run.code, 0);
  run = cli({"mcp-update", "check", "--profile", profile().string(), "--json"});
  auto doc = nlohmann::ordered_json::parse(run.out);
  EXPECT_EQ(doc["remote_error"], "https 주소만 받습니다");
  EXPECT_EQ(doc["rows"][0].dump(),
            R"({"id":"hwpx","label":"한글 문서","package":null,"installed":null,"allowed":null,)"
            R"("from":null,"status":"미설치","can_update":false})");
  EXPECT_EQ(run.code, 0);
}

TEST_F(InstallCommands, McpUpdateWords) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"mcp-update", "fix"}, "mcp-update check | mcp-update apply [도구|all] — 모르는 낱말: fix\n"},
      {{"mcp-update", "apply", "docs", "--real"},
       "모르는 도구입니다: docs (hwpx · claude-hands · kakao-pc · all)\n"},
      {{"mcp-update", "apply"},
       "어디에 할지 적어야 합니다: --profile <폴더>(임시 프로필) 또는 --real(이 PC).\n"},
  };
  for (const auto& c : cases) {
    auto run = cli(c.args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.code, 2);
  }
}

TEST_F(InstallCommands, McpUpdateApplyFromTheLoopbackRegistry) {
  fs::path tgz = root() / "hwpx.tgz";
  write_archive(tgz, ArchiveKind::tgz, {file_entry("package/hwpx-mcp.mjs", "m"),
                                        file_entry("package/package.json", R"({"version":"1.3.0"})")});
  const std::string bytes = read_file(tgz);
  const std::string sri = install::sri_sha512(bytes);
  serve("/feed/tools.json", nlohmann::json{{"tools", {{"hwpx", {{"package", "@v/hwpx"},
                                            {"version", "1.3.0"}, {"integrity", sri}}}}}}.dump());
  serve("/npm/@v%2Fhwpx/1.3.0",
        nlohmann::json{{"version", "1.3.0"},
                       {"dist", {{"tarball", server.url("/npm/hwpx-1.3.0.tgz")}, {"integrity", sri}}}}.dump());
  serve("/npm/hwpx-1.3.0.tgz", bytes);

  auto check = cli({"mcp-update", "--profile", profile().string()});
  EXPECT_EQ(check.out.substr(0, check.out.find('\n')),
            "  hwpx           깔린 판 -        받을 판 1.3.0    미설치");

  auto run = cli({"mcp-update", "apply", "hwpx", "--profile", profile().string()});
  EXPECT_EQ(run.out, "  hwpx           [npm] 설치됨\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(read_file(programs() / "hwpx-mcp/hwpx-mcp.mjs"), "m");

  // kakao-pc has neither a pin nor a payload item.
  run = cli({"mcp-update", "apply", "--profile", profile().string(), "--json"});
  auto rows = nlohmann::ordered_json::parse(run.out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].dump(), R"({"id":"hwpx","label":"한글 문서","source":"npm","result":"kept",)"
                            R"("decision":"최신 버전","note":null})");
  EXPECT_EQ(rows[2].dump(), R"({"id":"kakao-pc","label":"카카오톡","source":"없음","result":"failed",)"
                            R"("error":"받을 판 목록에 없습니다","note":"받을 판 목록에 없습니다"})");
  EXPECT_EQ(run.code, 2);
}

// A feed server that would send a gigabyte meets a console whose address space holds a quarter
// of it: each command answers with its Korean text after a few megabytes.
TEST_F(InstallCommands, FloodedFeedsUnderAMemoryBound) {
  fs::path tgz = root() / "hwpx.tgz";
  write_archive(tgz, ArchiveKind::tgz, {file_entry("package/hwpx-mcp.mjs", "m")});
  const std::string sri = install::sri_sha512(read_file(tgz));
  struct Case {
    std::vector<std::string> args;
    std::string flooded;
    std::string out_part;
  } cases[] = {
      {{"update"}, "/feed/latest.json",
       "업데이트 주소에 닿지 못했습니다: 답이 너무 큽니다(4 MiB까지 받습니다)\n"},
      {{"mcp-update", "check"}, "/feed/tools.json",
       "(업데이트 주소의 도구 목록을 못 읽어 설치본 목록만 봄: 도구 목록(tools.json)에 닿지 못했습니다: "
       "답이 너무 큽니다(4 MiB까지 받습니다))\n"},
      {{"mcp-update", "apply", "hwpx"}, "/npm/@v%2Fhwpx/1.3.0",
       "npm 에 닿지 못했습니다: 답이 너무 큽니다(8 MiB까지 받습니다)"},
  };
  serve("/feed/tools.json", nlohmann::json{{"tools", {{"hwpx", {{"package", "@v/hwpx"},
                                            {"version", "1.3.0"}, {"integrity", sri}}}}}}.dump());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flooded);
    {
      std::lock_guard lock(mu);
      flooded = {c.flooded};
    }
    flood_sent = 0;
    std::vector<std::string> args = {"--as=" + std::to_string(256 << 20), "--", VELLUMAR_CLI_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--profile", profile().string()});
    auto run = run_program("/usr/bin/prlimit", args, opts);
    EXPECT_NE(run.out.find(c.out_part), std::string::npos) << run.out << run.err;
    EXPECT_LT(run.code, 3) << "ended by a signal";
    EXPECT_LT(flood_sent.load(), std::size_t{64} << 20);
  }
}

TEST_F(InstallCommands, UpdateCheckAndDownload) {
  if (!platform::runs_program_installer())
    GTEST_SKIP() << "this system cannot run the installer: UpdateDownloadIsRefusedBeforeAnyByte";
  const std::string installer = "MZ installer bytes";
  const std::string digest = install::sha256_hex(installer);
  auto latest = [&](const std::string& version, const std::string& sha) {
    return nlohmann::ordered_json{{"version", version}, {"url", server.url("/dl/setup.exe")},
                                  {"sha256", sha}, {"size", installer.size()}, {"notes", {"고침"}}}
        .dump();
  };
  serve("/dl/setup.exe", installer);
  const fs::path updates = profile() / "AppData" / "Local" / "VELLUMAR" / "updates";
  const fs::path exe = updates / "VELLUMAR-Setup-2.2.0.exe";

  serve("/feed/latest.json", latest("2.1.5", digest));
  auto same = cli({"update", "download", "--profile", profile().string()});
  EXPECT_EQ(same.out, "지금 판 2.1.5 이 최신입니다(올라온 판 2.1.5)\n");
  EXPECT_EQ(same.code, 0);
  EXPECT_FALSE(fs::exists(updates));

  serve("/feed/latest.json", latest("2.2.0", digest));
  auto check = cli({"update", "--profile", profile().string()});
  EXPECT_EQ(check.out, "새 판 2.2.0 이 있습니다(지금 2.1.5)\n");
  EXPECT_FALSE(fs::exists(updates));

  serve("/feed/latest.json", latest("2.2.0", std::string(64, '0')));
  auto mismatch = cli({"update", "download", "--profile", profile().string()});
  EXPECT_EQ(mismatch.out, "받은 파일이 latest.json 의 sha256 과 다릅니다 — 버렸습니다\n");
  EXPECT_EQ(mismatch.code, 2);
  EXPECT_FALSE(fs::exists(exe));
  EXPECT_FALSE(fs::exists(updates / "VELLUMAR-Setup-2.2.0.part"));

  serve("/feed/latest.json", latest("2.2.0", digest.substr(1)));
  auto short_sha = cli({"update", "download", "--profile", profile().string()});
  EXPECT_EQ(short_sha.out, "latest.json 에 sha256 이 없어 받지 않습니다\n");
  EXPECT_EQ(short_sha.code, 2);
  EXPECT_TRUE(fs::is_empty(updates));

  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  serve("/feed/latest.json", latest("2.2.0", upper));
  auto got = cli({"update", "--download", "--profile", profile().string()});
  EXPECT_EQ(got.out, "새 판 2.2.0 이 있습니다(지금 2.1.5) · 받아 둠: " + exe.string() + "\n");
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(read_file(exe), installer);

  auto json = cli({"update", "--profile", profile().string(), "--json"});
  EXPECT_EQ(json.out, "{\n  \"check\": {\n    \"current\": \"2.1.5\",\n    \"feed\": \"" +
                          server.url("/feed/latest.json") +
                          "\",\n    \"latest\": {\n      \"version\": \"2.2.0\",\n      \"url\": \"" +
                          server.url("/dl/setup.exe") + "\",\n      \"sha256\": \"" + upper +
                          "\",\n      \"size\": 18,\n      \"notes\": [\n        \"고침\"\n      ]\n"
                          "    },\n    \"newer\": true\n  },\n  \"saved\": null\n}\n");
}

// Where the installer cannot run, the console says so before it receives a byte of it, as the
// window does; asking for the new version alone still reports it.
TEST_F(InstallCommands, UpdateDownloadIsRefusedBeforeAnyByte) {
  if (platform::runs_program_installer()) GTEST_SKIP() << "this system runs the installer";
  const std::string installer = "MZ installer bytes";
  serve("/dl/setup.exe", installer);
  serve("/feed/latest.json", nlohmann::ordered_json{{"version", "2.2.0"}, {"url", server.url("/dl/setup.exe")},
                                                    {"sha256", install::sha256_hex(installer)},
                                                    {"size", installer.size()}, {"notes", {"고침"}}}
                                 .dump());
  auto check = cli({"update", "--profile", profile().string()});
  EXPECT_EQ(check.out, "새 판 2.2.0 이 있습니다(지금 2.1.5)\n");
  EXPECT_EQ(check.code, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"update", "download", "--profile", profile().string()},
        std::vector<std::string>{"update", "--download", "--profile", profile().string(), "--json"},
        std::vector<std::string>{"update", "download"}}) {
    auto refused = cli(args);
    EXPECT_EQ(refused.out,
              "이 컴퓨터에서는 VELLUMAR 설치 파일(윈도우용)을 실행할 수 없어 새 판을 받지 않았습니다. 이 컴퓨터에 "
              "맞는 꾸러미로 새 판을 설치해 주세요.\n")
        << args.back();
    EXPECT_EQ(refused.code, 2);
  }
  for (const auto& r : server.requests()) EXPECT_NE(r.path, "/dl/setup.exe");
  EXPECT_FALSE(fs::exists(profile() / "AppData" / "Local" / "VELLUMAR" / "updates"));
  EXPECT_FALSE(fs::exists(local() / "VELLUMAR" / "updates"));
}

// Downloads of one installer at once each write their own part file: every run that says it
// kept the installer kept a whole one whose digest is the feed's, and no part file is left.
TEST_F(InstallCommands, DownloadsAtOnceKeepAWholeInstaller) {
  if (!platform::runs_program_installer()) GTEST_SKIP() << "this system cannot run the installer";
  std::string installer;
  for (int i = 0; installer.size() < 600000; ++i) installer += std::to_string(i * 7919 % 100003) + ",";
  const std::string digest = install::sha256_hex(installer);
  serve("/dl/setup.exe", installer);
  slow.insert("/dl/setup.exe");
  serve("/feed/latest.json", nlohmann::ordered_json{{"version", "2.2.0"}, {"url", server.url("/dl/setup.exe")},
                                                    {"sha256", digest}}.dump());
  const fs::path updates = profile() / "AppData" / "Local" / "VELLUMAR" / "updates";
  const fs::path exe = updates / "VELLUMAR-Setup-2.2.0.exe";
  std::vector<testing::ParallelRun> runs(6, {{"update", "download", "--profile", profile().string()}, ""});
  for (const auto& run : testing::run_at_once(VELLUMAR_CLI_PATH, runs, opts)) {
    EXPECT_EQ(run.out, "새 판 2.2.0 이 있습니다(지금 2.1.5) · 받아 둠: " + exe.string() + "\n");
    EXPECT_EQ(run.code, 0);
  }
  EXPECT_EQ(install::sha256_hex(read_file(exe)), digest);
  EXPECT_EQ(testing::names_in(updates), std::vector<std::string>{"VELLUMAR-Setup-2.2.0.exe"});
}

TEST_F(InstallCommands, UpdateRefusals) {
  opts.env.push_back({"VELLUMAR_UPDATE_FEED", ""});
  auto none = cli({"update", "download"});
  EXPECT_EQ(none.out, "지금 판 2.1.5 · 업데이트 주소가 아직 없습니다(2.0 은 아직 올리지 않았습니다)\n");
  EXPECT_EQ(none.code, 0);

  opts.env.push_back({"VELLUMAR_UPDATE_FEED", server.url("/feed/latest.json")});
  serve("/feed/latest.json", nlohmann::json{{"version", "9.0.0"}, {"url", "https://elsewhere.example/s.exe"},
                                            {"sha256", std::string(64, 'a')}}.dump());
  auto away = cli({"update", "download", "--profile", profile().string()});
  EXPECT_EQ(away.out, platform::runs_program_installer()
                          ? "모르는 곳(elsewhere.example)에서는 받지 않습니다\n"
                          : std::string(install::kInstallerCannotRun) + "\n");
  EXPECT_EQ(away.code, 2);

  serve("/feed/latest.json", "{\"version\":\"9.0.0\"}");
  auto broken = cli({"update"});
  EXPECT_EQ(broken.out, "latest.json 을 읽지 못했습니다: \"url\" 가 없습니다\n");
  EXPECT_EQ(broken.code, 2);

  opts.env.push_back({"VELLUMAR_UPDATE_TEST", "yes"});
  auto plain = cli({"update"});
  EXPECT_EQ(plain.out, "https 주소만 받습니다\n");
  EXPECT_EQ(plain.code, 2);
}

}  // namespace
}  // namespace vellumar::cli

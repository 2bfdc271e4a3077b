// The console opens the transfer, archive and credential-store libraries only when a command
// first needs them: what the dynamic loader reports for each run, and the replies of those
// commands unchanged.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

#include "core/install/digest.h"
#include "core/install/test_archives.h"
#include "testsupport/loopback_server.h"
#include "testsupport/run_program.h"
#include "testsupport/secret_service.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
namespace fs = std::filesystem;
using namespace vellumar::install::testing;
using testing::read_file;
using testing::write_file;

constexpr const char* kCurl = "libcurl.so.4";
constexpr const char* kArchive = "libarchive.so.13";
constexpr const char* kSecret = "libsecret-1.so.0";
constexpr const char* kIcal = "libical.so.3";
constexpr const char* kDeferred[] = {kCurl, kArchive, kSecret, kIcal};

struct LoaderRun {
  testing::ProgramRun run;
  std::set<std::string> opened;  // of the deferred libraries
};

class DeferredLibraries : public testing::TempHomeTest {
 protected:
  // The program as installed in a tool folder, so that `mcp law` finds the Node beside it.
  fs::path installed_cli() {
    const fs::path program = root() / "Programs" / "vellumar-relay" / "vellumar-cli";
    if (!fs::exists(program)) {
      fs::create_directories(program.parent_path());
      std::error_code ec;
      fs::create_hard_link(VELLUMAR_CLI_PATH, program, ec);
      if (ec) fs::copy_file(VELLUMAR_CLI_PATH, program);
      const fs::path node = root() / "Programs" / "vellumar-node" / "node";
      write_file(node, "#!/bin/sh\nprintf '%s' \"$VELLUMAR_LAW_OC\"\n");
      fs::permissions(node, fs::perms::owner_all);
    }
    return program;
  }

  LoaderRun cli(const std::vector<std::string>& args, testing::RunOptions options = {},
          const fs::path& program = VELLUMAR_CLI_PATH) {
    const fs::path logs = root() / ("loader-" + std::to_string(++runs_));
    fs::create_directories(logs);
    options.env.push_back({"LD_DEBUG", "files"});
    options.env.push_back({"LD_DEBUG_OUTPUT", (logs / "run").string()});
    LoaderRun r{testing::run_program(program, args, options), {}};
    for (const auto& log : fs::directory_iterator(logs)) {
      const std::string text = read_file(log.path());
      for (const char* name : kDeferred)
        if (text.find(std::string("file=") + name) != std::string::npos) r.opened.insert(name);
    }
    return r;
  }

  // A payload list with one good zip item.
  fs::path payload() {
    const fs::path p = root() / "payload";
    fs::create_directories(p);
    write_archive(p / "docs.zip", ArchiveKind::zip, {file_entry("docs/docs-mcp.mjs", "d")});
    const nlohmann::json list = {
        {"built", "t"},
        {"items",
         {{"docs", {{"version", "1.0.0"}, {"kind", "zip"}, {"path", "docs.zip"},
                    {"check", "docs-mcp.mjs"}, {"sha256", *install::file_sha256(p / "docs.zip")}}}}}};
    write_file(p / "payload.json", list.dump());
    return p;
  }

  fs::path profile() { return root() / "p"; }

 private:
  int runs_ = 0;
};

TEST_F(DeferredLibraries, TheCommandsAgentsCallMostOpenNone) {
  write_file(vault() / "law-oc", "법령키");
  struct Case {
    std::vector<std::string> args;
    std::string out;
    bool installed = false;
  };
  const Case cases[] = {
      {{"--version"}, "2.1.5\n"},
      {{"help"}, ""},
      {{"board", "log", "s1", "시간표를 고쳤다"}, ""},
      {{"board", "show"}, ""},
      {{"state"}, ""},
      {{"secret"}, "law-oc: 있음\n"},
      {{"mcp", "law"}, "법령키", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const LoaderRun r = c.installed ? cli(c.args, {}, installed_cli()) : cli(c.args);
    EXPECT_EQ(r.run.code, 0) << r.run.err;
    if (!c.out.empty()) { EXPECT_EQ(r.run.out, c.out); }
    EXPECT_EQ(r.opened, std::set<std::string>{});
  }
  EXPECT_NE(read_file(data() / "board.json").find("시간표를 고쳤다"), std::string::npos);
}

TEST_F(DeferredLibraries, EachOpensOnFirstUseAndTheReplyStaysTheSame) {
  testing::LoopbackServer server;
  server.server().Get("/latest.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"version":"2.1.5","url":"https://example.org/s.exe","sha256":")" +
                        std::string(64, 'a') + R"(","size":1,"notes":[]})",
                    "application/json");
  });
  server.start();
  testing::RunOptions feed;
  feed.env = {{"VELLUMAR_UPDATE_TEST", "1"}, {"VELLUMAR_UPDATE_FEED", server.url("/latest.json")}};
  LoaderRun r = cli({"update", "--profile", profile().string()}, feed);
  EXPECT_EQ(r.run.out, "지금 판 2.1.5 이 최신입니다(올라온 판 2.1.5)\n");
  EXPECT_EQ(r.run.code, 0);
  EXPECT_EQ(r.opened, std::set<std::string>{kCurl});

  r = cli({"install", "--tools", "--profile", profile().string(), "--from", payload().string()});
  EXPECT_EQ(r.run.out, "도구 놓기 → " + (profile() / "AppData/Local/Programs").string() +
                           "\n  docs           놓음 · 설치됨\n");
  EXPECT_EQ(r.run.code, 0);
  EXPECT_EQ(r.opened, std::set<std::string>{kArchive});
  EXPECT_EQ(read_file(profile() / "AppData/Local/Programs/docs-mcp/docs-mcp.mjs"), "d");

  write_file(root() / "a.ics", "BEGIN:VEVENT\r\nDTSTART:20200505T090000\r\nSUMMARY:지난 일\r\nEND:VEVENT\r\n");
  r = cli({"ical-parse", (root() / "a.ics").string()});
  EXPECT_EQ(r.run.out, "[\n  {\n    \"start\": \"2020-05-05T09:00\",\n    \"end\": \"2020-05-05T10:00\",\n"
                       "    \"allDay\": false,\n    \"title\": \"지난 일\",\n    \"calendar\": \"x\"\n  }\n]\n");
  EXPECT_EQ(r.opened, std::set<std::string>{kIcal});
}

TEST_F(DeferredLibraries, TheCredentialStoreOpensOnFirstUse) {
  if (!testing::TestSecretService::available())
    GTEST_SKIP() << "no dbus-daemon and gnome-keyring-daemon for a Secret Service of the test's own";
  set_env("VELLUMAR_TEST_VAULT", std::nullopt);
  testing::TestSecretService service(root() / "secrets");
  ASSERT_EQ(service.failure(), "");

  struct Case {
    std::vector<std::string> args;
    std::string in, out;
  };
  const Case cases[] = {
      {{"secret"}, "", "law-oc: 없음\n"},
      {{"secret", "set"}, "비밀 값\n", "law-oc: Secret Service 키 모음에 넣었습니다\n"},
      {{"secret"}, "", "law-oc: 있음\n"},
      {{"secret", "delete"}, "", "law-oc: 지웠습니다\n"},
      {{"secret"}, "", "law-oc: 없음\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const LoaderRun r = cli(c.args, {.stdin_bytes = c.in});
    EXPECT_EQ(r.run.out, c.out) << r.run.err;
    EXPECT_EQ(r.run.code, 0);
    EXPECT_EQ(r.opened, std::set<std::string>{kSecret});
  }
}

// A library that cannot be opened fails only the commands that need it, with the loader's
// reason, and never ends the program by a signal.
TEST_F(DeferredLibraries, ALibraryThatCannotBeOpenedFailsOnlyItsCommands) {
  const fs::path broken = root() / "broken";
  for (const char* name : kDeferred) write_file(broken / name, "");
  testing::RunOptions options;
  options.env = {{"LD_LIBRARY_PATH", broken.string()},
                 {"VELLUMAR_UPDATE_TEST", "1"},
                 {"VELLUMAR_UPDATE_FEED", "http://127.0.0.1:9/latest.json"}};

  LoaderRun r = cli({"--version"}, options);
  EXPECT_EQ(r.run.out, "2.1.5\n");
  EXPECT_EQ(r.run.code, 0);

  r = cli({"update", "--profile", profile().string()}, options);
  EXPECT_EQ(r.run.code, 2);
  EXPECT_NE(r.run.out.find("libcurl.so.4"), std::string::npos) << r.run.out;

  r = cli({"install", "--tools", "--profile", profile().string(), "--from", payload().string()},
          options);
  EXPECT_EQ(r.run.code, 2);
  EXPECT_NE(r.run.out.find("docs           실패 · "), std::string::npos) << r.run.out;
  EXPECT_NE(r.run.out.find("libarchive.so.13"), std::string::npos) << r.run.out;

  // A feed read without its library is unread, never an empty calendar.
  write_file(root() / "feed.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20261231\r\n"
                                  "SUMMARY:종업식\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  r = cli({"ical-parse", (root() / "feed.ics").string()}, options);
  EXPECT_EQ(r.run.code, 2);
  EXPECT_NE(r.run.out.find("달력 읽기 도구(libical)를 열지 못했습니다: "), std::string::npos) << r.run.out;
  EXPECT_NE(r.run.out.find("libical.so.3"), std::string::npos) << r.run.out;
}

}  // namespace
}  // namespace vellumar::cli

#include "core/install/npm_install.h"

#include <chrono>
#include <map>
#include <mutex>

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/install/digest.h"
#include "core/install/test_archives.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/this_process.h"
#include "testsupport/loopback_server.h"
#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {
namespace fs = std::filesystem;
using namespace vellumar::install::testing;
using vellumar::testing::LoopbackServer;
using vellumar::testing::read_file;
using vellumar::testing::write_file;

class FixedClockFs : public SwapFs {
 public:
  std::string now_stamp() override { return "20250301-093000"; }
  void sleep_for(std::chrono::milliseconds) override {}
};

const char* kPackage = "@vellumar/hwpx-mcp";
const char* kMetaPath = "/@vellumar%2Fhwpx-mcp/1.3.0";

// A loopback registry whose answers the test sets by request target.
class NpmInstall : public vellumar::testing::TempHomeTest {
 public:
  LoopbackServer registry;
  std::mutex mu;
  std::map<std::string, std::pair<int, std::string>> answers;  // target -> status, body
  FixedClockFs clock;
  std::string tarball;  // bytes of the good tarball
  registry::PinEntry pin;
  fs::path target;

  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("TMPDIR", (root() / "tmp").string());
    fs::create_directories(root() / "tmp");
    set_env("VELLUMAR_UPDATE_TEST", "1");
    registry.server().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mu);
      auto it = answers.find(req.target);
      if (it == answers.end()) {
        res.status = 404;
        return;
      }
      res.status = it->second.first;
      if (res.status >= 300 && res.status < 400) res.set_header("Location", it->second.second);
      else res.set_content(it->second.second, "application/octet-stream");
    });
    registry.start();
    tarball = make_tarball({file_entry("package/hwpx-mcp.mjs", "main"),
                            file_entry("package/package.json", R"({"version":"1.3.0"})")});
    pin = {"hwpx", {kPackage, "1.3.0", sri_sha512(tarball)}, "업데이트 주소"};
    serve_meta(pin.pin.integrity, registry.url("/t/hwpx-1.3.0.tgz"));
    answer("/t/hwpx-1.3.0.tgz", tarball);
    target = local() / "Programs" / "hwpx-mcp";
  }

  std::string make_tarball(const std::vector<Entry>& entries) {
    fs::path f = root() / "build.tgz";
    write_archive(f, ArchiveKind::tgz, entries);
    return read_file(f);
  }
  void answer(const std::string& t, std::string body, int status = 200) {
    std::lock_guard lock(mu);
    answers[t] = {status, std::move(body)};
  }
  void serve_meta(const std::string& integrity, const std::string& tarball_url,
                  const std::string& version = "1.3.0") {
    nlohmann::json meta = {{"name", kPackage}, {"version", version},
                           {"dist", {{"tarball", tarball_url}, {"integrity", integrity}}}};
    answer(kMetaPath, meta.dump());
  }
  void installed(const std::string& version, bool entry = true) {
    write_file(target / "package.json", "{\"version\":\"" + version + "\"}");
    if (entry) write_file(target / "hwpx-mcp.mjs", "old");
  }
  Result<InstallOutcome> run(size_t max = kMaxTarballBytes) {
    return npm_install(local(), pin, registry.url(), true, clock, max);
  }
  size_t requests_to(const std::string& path) {
    size_t n = 0;
    for (const auto& r : registry.requests()) n += r.target == path;
    return n;
  }
  bool temp_left() { return !fs::is_empty(root() / "tmp"); }
};

TEST_F(NpmInstall, FreshInstallEndToEnd) {
  auto out = run();
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->kind, OutcomeKind::placed);
  EXPECT_EQ(out->text, "설치됨");
  EXPECT_EQ(read_file(target / "hwpx-mcp.mjs"), "main");
  EXPECT_EQ(read_file(target / "VELLUMAR.json"),
            "{\n  \"id\": \"hwpx\",\n  \"version\": \"1.3.0\",\n  \"package\": \"@vellumar/hwpx-mcp\",\n"
            "  \"integrity\": \"" + pin.pin.integrity + "\",\n  \"source\": \"npm\",\n"
            "  \"placed\": \"20250301-093000\",\n  \"by\": \"VELLUMAR 2.1.5\"\n}\n");
  EXPECT_EQ(requests_to(kMetaPath), 1u);
  EXPECT_EQ(vellumar::testing::names_in(local() / "Programs"), std::vector<std::string>{"hwpx-mcp"});
  EXPECT_FALSE(temp_left());
}

// Download folders that killed installs left behind: each install removes those of this user
// whose process is gone (and the older form without a process id once it is an hour old), and
// leaves alone what a running install may still use or what is not an install's folder at all.
TEST_F(NpmInstall, LeftoversOfDeadInstallsAreRemoved) {
  const fs::path tmp = root() / "tmp";
  set_env("TMP", tmp.string());  // where Windows looks for its temporary folder
  set_env("TEMP", tmp.string());
  // A process id that ran and has ended, and one that runs now.
  platform::EnvList env = platform::environment();
  platform::env_set(env, "VELLUMAR_FAKE_SCRIPT", (root() / "no-script.play").string());
  auto ended = platform::Child::spawn({.program = VELLUMAR_FAKE_AGENT, .env = env});
  ASSERT_TRUE(ended) << ended.error();
  const long dead = ended->pid();
  (void)ended->wait();
  const long own = platform::this_process_id();
  struct Leftover {
    std::string name;
    bool folder;
    bool gone;
  } leftovers[] = {
      {fmt::format("VELLUMAR npm {} Ab3dE9", dead), true, true},
      {fmt::format("VELLUMAR npm {} Zz9yX8", own), true, false},  // a running install's
      {"VELLUMAR npm Q7wE2r", true, true},                         // the older form, two hours old
      {"VELLUMAR npm R8eT3y", true, false},                        // the older form, fresh
      {fmt::format("VELLUMAR npm {} file", dead), false, false},   // not a folder
      {"VELLUMAR-npm notes", true, false},                         // not our name
  };
  for (const Leftover& l : leftovers) {
    if (l.folder) write_file(tmp / l.name / "hwpx-1.2.0.tgz", std::string(1000, 't'));
    else write_file(tmp / l.name, "x");
  }
  std::error_code dated;
  fs::last_write_time(tmp / "VELLUMAR npm Q7wE2r", fs::file_time_type::clock::now() - std::chrono::hours(2), dated);
  if (dated) leftovers[2].gone = false;  // the standard library here cannot date a folder back

  auto out = run();
  ASSERT_TRUE(out) << out.error();
  for (const Leftover& l : leftovers) EXPECT_EQ(fs::exists(tmp / l.name), !l.gone) << l.name;
  EXPECT_EQ(vellumar::testing::names_in(tmp).size(), dated ? 5u : 4u) << "the install's own folder is gone too";
}

TEST_F(NpmInstall, VersionStatesDecideTheText) {
  installed("1.2.0");
  auto update = run();
  ASSERT_TRUE(update) << update.error();
  EXPECT_EQ(update->text, "업데이트됨(1.2.0 → 1.3.0)");
  EXPECT_EQ(read_file(local() / "Programs/hwpx-mcp.bak-vellumar-20250301-093000/hwpx-mcp.mjs"), "old");

  // Now equal: kept, and nothing is asked of the registry.
  const size_t before = registry.requests().size();
  auto same = run();
  ASSERT_TRUE(same);
  EXPECT_EQ(same->kind, OutcomeKind::kept);
  EXPECT_EQ(same->text, "최신 버전");
  EXPECT_EQ(registry.requests().size(), before);

  fs::remove(target / "hwpx-mcp.mjs");
  auto broken = run();
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->kind, OutcomeKind::placed);
  EXPECT_EQ(broken->text, "다시 설치됨(깨져 있었음)");

  fs::remove_all(target);
  installed("2.0.0");
  auto higher = run();
  ASSERT_TRUE(higher);
  EXPECT_EQ(higher->kind, OutcomeKind::kept);
  EXPECT_EQ(higher->text, "더 높은 버전 2.0.0 있음(그대로 둠)");
}

TEST_F(NpmInstall, RefusalsLeaveTheInstalledCopyUntouched) {
  const std::string other_host = "http://localhost:" + std::to_string(registry.port()) + "/t/x.tgz";
  struct Case {
    const char* what;
    std::function<void(NpmInstall&)> arrange;
    std::string error;
    bool tarball_requested;
  } cases[] = {
      {"metadata integrity differs", [](NpmInstall& t) { t.serve_meta("sha512-other", t.registry.url("/t/hwpx-1.3.0.tgz")); },
       "npm 의 @vellumar/hwpx-mcp@1.3.0 가 허락 목록과 다릅니다(integrity 불일치) — 받지 않았습니다", false},
      {"metadata version differs", [](NpmInstall& t) {
         t.serve_meta(t.pin.pin.integrity, t.registry.url("/t/hwpx-1.3.0.tgz"), "1.3.1"); },
       "npm 의 @vellumar/hwpx-mcp@1.3.0 가 허락 목록과 다릅니다(integrity 불일치) — 받지 않았습니다", false},
      {"tarball on another host", [&](NpmInstall& t) { t.serve_meta(t.pin.pin.integrity, other_host); },
       "레지스트리가 아닌 곳(localhost:" + std::to_string(registry.port()) + ")에서는 받지 않습니다", false},
      {"tarball redirected away", [&](NpmInstall& t) { t.answer("/t/hwpx-1.3.0.tgz", other_host, 302); },
       "tgz 를 받지 못했습니다: 레지스트리가 아닌 곳(localhost:" + std::to_string(registry.port()) +
           ")에서는 받지 않습니다", true},
      {"tarball bytes differ", [](NpmInstall& t) { t.answer("/t/hwpx-1.3.0.tgz", t.tarball + "x"); },
       "받은 tgz 가 integrity 와 다릅니다 — 버렸습니다", true},
      {"escaping entry", [](NpmInstall& t) {
         std::string bad = t.make_tarball({file_entry("package/hwpx-mcp.mjs", "m"), file_entry("package/../x", "x")});
         t.pin.pin.integrity = sri_sha512(bad);
         t.serve_meta(t.pin.pin.integrity, t.registry.url("/t/hwpx-1.3.0.tgz"));
         t.answer("/t/hwpx-1.3.0.tgz", bad); },
       "tgz 에 밖으로 나가려는 항목이 있습니다: package/../x", true},
      {"entry file missing", [](NpmInstall& t) {
         std::string bad = t.make_tarball({file_entry("package/index.js", "m")});
         t.pin.pin.integrity = sri_sha512(bad);
         t.serve_meta(t.pin.pin.integrity, t.registry.url("/t/hwpx-1.3.0.tgz"));
         t.answer("/t/hwpx-1.3.0.tgz", bad); },
       "받은 꾸러미에 hwpx-mcp.mjs 가 없습니다", true},
      {"no tarball address", [](NpmInstall& t) { t.answer(kMetaPath, R"({"version":"1.3.0","dist":{}})"); },
       "npm 판 정보에 tgz 주소가 없습니다", false},
      {"metadata not JSON", [](NpmInstall& t) { t.answer(kMetaPath, "<html>"); },
       "npm 의 판 정보를 읽지 못했습니다: 1 째 줄 1 째 칸: JSON 으로 읽을 수 없습니다", false},
      {"metadata missing", [](NpmInstall& t) { t.answer(kMetaPath, "", 404); },
       "npm 에 닿지 못했습니다: 서버가 HTTP 404 로 답했습니다", false},
      {"package name leaving the path", [](NpmInstall& t) { t.pin.pin.package = "../../x"; },
       "허락 목록의 꾸러미 이름이나 판 번호가 올바르지 않습니다", false},
      {"version leaving the path", [](NpmInstall& t) { t.pin.pin.version = "1.3.0/../../x"; },
       "허락 목록의 꾸러미 이름이나 판 번호가 올바르지 않습니다", false},
      {"unparsable version", [](NpmInstall& t) { t.pin.pin.version = "latest"; },
       "판 번호를 읽지 못했습니다", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(local() / "Programs");
    installed("1.2.0");
    serve_meta(sri_sha512(tarball), registry.url("/t/hwpx-1.3.0.tgz"));
    answer("/t/hwpx-1.3.0.tgz", tarball);
    pin = {"hwpx", {kPackage, "1.3.0", sri_sha512(tarball)}, "업데이트 주소"};
    c.arrange(*this);
    const size_t tgz_before = requests_to("/t/hwpx-1.3.0.tgz");
    auto out = run();
    ASSERT_FALSE(out);
    EXPECT_TRUE(out.error().starts_with(c.error)) << out.error();
    EXPECT_EQ(requests_to("/t/hwpx-1.3.0.tgz") > tgz_before, c.tarball_requested);
    EXPECT_EQ(read_file(target / "hwpx-mcp.mjs"), "old");
    EXPECT_EQ(read_file(target / "package.json"), R"({"version":"1.2.0"})");
    EXPECT_EQ(vellumar::testing::names_in(local() / "Programs"), std::vector<std::string>{"hwpx-mcp"});
    EXPECT_FALSE(fs::exists(local() / "x"));
    EXPECT_FALSE(temp_left());
  }
}

TEST_F(NpmInstall, OversizedBodyAndPlainHttpWithoutTestMode) {
  installed("1.2.0");
  auto big = run(tarball.size() - 1);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "tgz 가 너무 큽니다");
  auto exact = run(tarball.size());
  ASSERT_TRUE(exact) << exact.error();

  fs::remove_all(target);
  installed("1.2.0");
  auto plain = npm_install(local(), pin, registry.url(), false, clock);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "https 주소만 받습니다");
  EXPECT_EQ(read_file(target / "hwpx-mcp.mjs"), "old");
}

TEST_F(NpmInstall, ToolUpdateFallsBackToThePayload) {
  // No pin, no payload item.
  auto none = tool_update(nullptr, local(), "kakao-pc", {}, registry.url(), true, clock);
  EXPECT_EQ(none.label, "카카오톡");
  EXPECT_EQ(none.outcome.kind, OutcomeKind::failed);
  EXPECT_EQ(none.outcome.text, "받을 판 목록에 없습니다");
  EXPECT_EQ(none.source, "없음");
  EXPECT_EQ(none.note, "받을 판 목록에 없습니다");

  // A pin that npm refuses, and a payload copy to fall back to.
  fs::create_directories(root() / "payload");
  write_archive(root() / "payload/hwpx.zip", ArchiveKind::zip, {file_entry("hwpx/hwpx-mcp.mjs", "payload")});
  Manifest m{root() / "payload", "b", {}, {}};
  m.items["hwpx"] = {"1.3.0", "zip", "hwpx.zip", "hwpx-mcp.mjs", *file_sha256(root() / "payload/hwpx.zip"),
                     std::nullopt};
  serve_meta("sha512-other", registry.url("/t/hwpx-1.3.0.tgz"));
  const registry::PinEntry pins[] = {pin};
  auto fallback = tool_update(&m, local(), "hwpx", pins, registry.url(), true, clock);
  EXPECT_EQ(fallback.outcome.kind, OutcomeKind::placed);
  EXPECT_EQ(fallback.source, "설치본");
  EXPECT_EQ(fallback.note,
            "npm 의 @vellumar/hwpx-mcp@1.3.0 가 허락 목록과 다릅니다(integrity 불일치) — 받지 않았습니다");
  EXPECT_EQ(read_file(target / "hwpx-mcp.mjs"), "payload");

  // npm succeeds: no note.
  serve_meta(pin.pin.integrity, registry.url("/t/hwpx-1.3.0.tgz"));
  fs::remove_all(target);
  auto npm = tool_update(&m, local(), "hwpx", pins, registry.url(), true, clock);
  EXPECT_EQ(npm.source, "npm");
  EXPECT_EQ(npm.outcome.kind, OutcomeKind::placed);
  EXPECT_EQ(npm.note, std::nullopt);

  auto unknown = tool_update(nullptr, local(), "mystery", {}, registry.url(), true, clock);
  EXPECT_EQ(unknown.label, "mystery");
}

TEST_F(NpmInstall, RegistryAddressOnlyFromTestMode) {
  set_env("VELLUMAR_NPM_REGISTRY", "http://127.0.0.1:9/");
  set_env("VELLUMAR_UPDATE_TEST", "1");
  EXPECT_EQ(npm_registry_address(), "http://127.0.0.1:9");
  set_env("VELLUMAR_UPDATE_TEST", "yes");
  EXPECT_EQ(npm_registry_address(), kPublicNpmRegistry);
}

TEST(NpmNames, PackageAndVersionForms) {
  for (const char* ok : {"hwpx", "@vellumar/hwpx-mcp", "a.b_c~d", "x-1"})
    EXPECT_TRUE(npm_package_name_ok(ok)) << ok;
  for (const char* bad : {"", "..", "../x", "@scope", "@/x", "@s/", "@s/x/y", ".hidden", "_x", "A", "a b", "a%2f"})
    EXPECT_FALSE(npm_package_name_ok(bad)) << bad;
  for (const char* ok : {"1.2.3", "1.2.3-beta.1+build"}) EXPECT_TRUE(npm_version_text_ok(ok)) << ok;
  for (const char* bad : {"", "1.2/3", "../1", "1 2", "1.2.3?x"}) EXPECT_FALSE(npm_version_text_ok(bad)) << bad;
}

}  // namespace
}  // namespace vellumar::install

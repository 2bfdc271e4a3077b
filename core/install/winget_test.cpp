#include "core/install/winget.h"

#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/packages.h"
#include "platform/shell.h"
#include "testsupport/fake_program.h"
#include "testsupport/loopback_server.h"
#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

const fs::path kTestdata = VELLUMAR_TESTDATA;
constexpr std::string_view kArgsTail =
    "--exact --silent --accept-package-agreements --accept-source-agreements --disable-interactivity";

class WingetTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    state_ = root() / "winget-state";
    fs::create_directories(state_);
    set_env("FAKE_WINGET_STATE", state_.string());
    set_env("FAKE_AGENT_STATE", state_.string());
    const fs::path codex = testing::place_fake_program(root() / "codex" / testing::program_file_name("codex"),
                                                       testing::play_step(kTestdata / "agents" / "codex.play"));
    set_env("FAKE_CODEX", codex.string());
    set_env("FAKE_CODEX_PLAY", fs::path(codex).replace_extension(".play").string());
    set_env("PATH", "/usr/bin:/bin");
  }
  workspace::KnownDirs dirs() const { return {home(), roaming(), local()}; }
  fs::path winget_file() const { return local() / "Microsoft" / "WindowsApps" / "winget.exe"; }
  void place_winget() const {
    testing::place_fake_program(winget_file(), testing::play_step(kTestdata / "winget.play"));
  }
  // The real branch: no test vault, winget where Windows keeps it.
  void real_winget(const std::string& mode) {
    set_env("VELLUMAR_TEST_VAULT", std::nullopt);
    place_winget();
    write_file(state_ / "mode.txt", mode);
  }
  std::string calls() const { return read_file(state_ / "calls.txt"); }
  fs::path state_;
};

TEST_F(WingetTest, TestModeOnlyLogsTheCommandLine) {
  const fs::path log = root() / "winget.log";
  set_env("VELLUMAR_TEST_WINGET", log.string());
  ASSERT_EQ(test_winget_path(), log);
  auto chrome = program_install("chrome", dirs());
  ASSERT_TRUE(chrome) << chrome.error();
  EXPECT_EQ(*chrome, "크롬 깔림(시험)");
  EXPECT_EQ(*program_install("claude", dirs()), "Claude 데스크톱 깔림(시험) · Claude 를 켜고 로그인하세요");
  EXPECT_EQ(*program_install("chrome-ext", dirs()), "VELLUMAR 업무 크롬 확장 페이지를 열었습니다(시험)");
  EXPECT_EQ(read_file(log), fmt::format("winget install --id Google.Chrome {}\n"
                                        "winget install --id Anthropic.Claude {}\n",
                                        kArgsTail, kArgsTail));
  EXPECT_EQ(program_install("vim", dirs()).error(), "모르는 프로그램");

  set_env("VELLUMAR_TEST_WINGET", std::nullopt);
  EXPECT_EQ(program_install("chrome", dirs()).error(), "시험에서는 winget 을 갖추지 않습니다");
}

TEST_F(WingetTest, WingetOutcomes) {
  struct Case {
    std::string id, mode;
    bool ok;
    std::string text;
  } cases[] = {
      {"gdrive", "ok", true, "구글 드라이브 데스크톱 깔림 · 학교 업무 구글 계정으로 로그인하세요"},
      {"chrome", "already", true, "크롬 이미 있음"},
      {"kakao", "fail", false, "카카오톡 PC 깔지 못했습니다 (winget 5) Installer failed with exit code: 1603"},
  };
  for (const auto& c : cases) {
    real_winget(c.mode);
    auto result = program_install(c.id, dirs());
    ASSERT_EQ(result.has_value(), c.ok) << c.id;
    EXPECT_EQ(c.ok ? *result : result.error(), c.text);
  }
  EXPECT_EQ(calls(), fmt::format("install --id Google.GoogleDrive {0}\ninstall --id Google.Chrome {0}\n"
                                 "install --id Kakao.KakaoTalk {0}\n",
                                 kArgsTail));
}

TEST_F(WingetTest, CodexIsRetriedWithoutItsDependencies) {
  real_winget("codex-retry");
  auto result = program_install("codex", dirs());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, "Codex (GPT 명령어판) 깔림(관리자 권한이 필요한 Visual C++ 재배포 패키지는 건너뜀)");
  EXPECT_EQ(calls(), fmt::format("install --id OpenAI.Codex {0}\ninstall --id OpenAI.Codex {0} "
                                 "--skip-dependencies\n",
                                 kArgsTail));

  real_winget("codex-retry-fails");
  fs::remove(state_ / "calls.txt");
  fs::remove_all(local() / "Microsoft" / "WinGet");
  result = program_install("codex", dirs());
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with(
      "Codex (GPT 명령어판) 깔지 못했습니다 (winget 9) Download blocked. 함께 까는 프로그램을 빼고 다시 해도 "
      "안 됐습니다(winget 9) Download blocked."))
      << result.error();
  EXPECT_NE(result.error().find("winget install OpenAI.Codex"), std::string::npos);
}

TEST_F(WingetTest, WithoutWingetOrDeploymentThePageOpens) {
  set_env("VELLUMAR_TEST_VAULT", std::nullopt);
  {
    platform::ShellOpenRecorder opened;
    auto result = program_install("chrome", dirs());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "윈도우 앱 설치 도구(winget)를 갖추지 못해 크롬 다운로드 페이지를 브라우저로 열었습니다. 거기서 받아 "
              "깔아 주세요.");
    EXPECT_EQ(opened.targets(), std::vector<std::string>{"https://www.google.com/chrome/"});

    auto ext = program_install("chrome-ext", dirs());
    ASSERT_TRUE(ext) << ext.error();
    EXPECT_EQ(*ext, "크롬에 VELLUMAR 업무 크롬 확장 웹 스토어 페이지를 열었습니다. 열린 웹 스토어에서 [Chrome에 "
                    "추가] 를 누르세요. 깐 뒤 [다시 보기] 를 누르세요.");
  }
  platform::ShellOpenRecorder refused(3);
  EXPECT_EQ(program_install("chrome", dirs()).error(), "윈도우 앱 설치 도구(winget)를 갖추지 못했습니다");
}

TEST_F(WingetTest, RegisteringAppInstallerBringsWingetIn) {
  set_env("VELLUMAR_TEST_VAULT", std::nullopt);
  write_file(state_ / "mode.txt", "ok");
  std::vector<std::string> families;
  platform::PackageDeploymentStandIn deployment(
      [&](const std::string& family) -> Result<void> {
        families.push_back(family);
        place_winget();
        return {};
      },
      [](const std::string&) -> Result<void> { return fail("never"); });
  auto result = program_install("chrome", dirs());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, "크롬 깔림");
  EXPECT_EQ(families, std::vector<std::string>{"Microsoft.DesktopAppInstaller_8wekyb3d8bbwe"});
}

TEST_F(WingetTest, TheDownloadedBundleIsAddedWhenRegisteringIsNotEnough) {
  set_env("VELLUMAR_TEST_VAULT", std::nullopt);
  write_file(state_ / "mode.txt", "ok");
  // Outside test mode the download keeps https, also on the loopback host.
  testing::LoopbackServer server(testing::LoopbackServer::Scheme::https);
  set_env("VELLUMAR_TEST_CA", server.ca_file().string());
  server.server().Get("/bundle", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("BUNDLE", "application/octet-stream");
  });
  server.start();
  std::string added;
  platform::PackageDeploymentStandIn deployment(
      [](const std::string&) -> Result<void> { return {}; },
      [&](const std::string& url) -> Result<void> {
        added = url;
        place_winget();
        return {};
      });
  auto result = program_install("chrome", dirs(), WingetSettings{server.url("/bundle")});
  ASSERT_TRUE(result) << result.error();
  ASSERT_TRUE(added.starts_with("file:///"));
  const fs::path bundle = added.substr(std::string("file:///").size());
  EXPECT_EQ(bundle.filename(), "VELLUMAR-AppInstaller.msixbundle");
  EXPECT_EQ(read_file(bundle), "BUNDLE");
  fs::remove_all(bundle.parent_path());

  fs::remove(winget_file());
  auto missing = program_install("chrome", dirs(), WingetSettings{server.url("/none")});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "앱 설치 관리자를 받지 못했습니다: HTTP 404");
}

TEST(OpenProgramPage, OnlyHttps) {
  EXPECT_EQ(open_program_page("http://example.org").error(), "https 주소만 엽니다");
}

}  // namespace
}  // namespace vellumar::install

// `check drive` through the built console program, on fixture folders.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {

using nlohmann::ordered_json;
using testing::write_file;

class CheckDriveTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("ProgramFiles", (root() / "pf").string());
    set_env("ProgramW6432", (root() / "pf").string());  // what Wine hands a 64-bit child as ProgramFiles
    set_env("VELLUMAR_DRIVE", std::nullopt);
    set_env("FIELD_RUNNER_DRIVE", std::nullopt);
  }
  testing::ProgramRun check(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"check", "drive", "--profile", home().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return testing::run_program(VELLUMAR_CLI_PATH, args);
  }
};

TEST_F(CheckDriveTest, WithoutDriveForDesktopTheFirstStepIsToInstallIt) {
  auto run = check();
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out,
            "구글 드라이브 데스크톱 점검(읽기만)\n"
            "  × 깔림 \n"
            "  × 켜져 있음\n"
            "  × 로그인\n"
            "  × 「내 드라이브」 \n\n"
            "다음: 구글 드라이브 데스크톱 앱이 없습니다. 구글 드라이브 데스크톱을 깔아 주세요(구글 약관 동의는 "
            "선생님이 합니다).\n");

  auto json = check({"--json"});
  EXPECT_EQ(json.code, 1);
  auto doc = ordered_json::parse(json.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : doc.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"installed", "version", "running", "signed_in", "my_drive", "next"}));
  EXPECT_EQ(doc["running"], false);
}

TEST_F(CheckDriveTest, SignedInWithMyDriveReachableLeavesOnlyTheRunningCheck) {
  write_file(root() / "pf" / "Google" / "Drive File Stream" / "95.0.1.0" / "GoogleDriveFS.exe", "");
  // `--profile` keeps its folders under the home folder as Windows does, whatever the session has.
  std::filesystem::create_directories(home() / "AppData" / "Local" / "Google" / "DriveFS" / "1234567890");
  std::filesystem::create_directories(root() / "G" / "내 드라이브");
  set_env("VELLUMAR_DRIVE", (root() / "G" / "내 드라이브").string());
  auto doc = ordered_json::parse(check({"--json"}).out);
  EXPECT_EQ(doc["installed"], true);
  EXPECT_EQ(doc["version"], "95.0.1.0");
  EXPECT_EQ(doc["signed_in"], true);
  EXPECT_EQ(doc["my_drive"], (root() / "G" / "내 드라이브").string());
#ifdef _WIN32
  // The system's own process list shows no Drive for desktop: starting it is the step left.
  EXPECT_EQ(doc["running"], false);
  EXPECT_EQ(doc["next"], "드라이브 앱이 꺼져 있습니다. 시작 메뉴에서 「Google Drive」를 켜 주세요.");
  EXPECT_EQ(check().code, 1);
#else
  // No process list here (no tasklist): running is unknown, which names no next step.
  EXPECT_TRUE(doc["running"].is_null());
  EXPECT_TRUE(doc["next"].is_null());
  EXPECT_EQ(check().code, 0);
#endif
}

}  // namespace
}  // namespace vellumar::cli

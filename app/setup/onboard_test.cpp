#include <gtest/gtest.h>

#include "app/setup/test_context.h"
#include "core/workspace/profile.h"
#include "core/workspace/settings.h"

namespace vellumar::app::testing {
namespace {

class OnboardTest : public SetupCommandTest {};

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

TEST_F(OnboardTest, RecordOfAFreshPc) {
  auto reply = call("onboard_get");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(keys_of(*reply), (std::vector<std::string>{"done", "drive", "driveFolder", "kitRoot",
                                                       "defaultRoot", "ais", "payload", "school",
                                                       "me", "duties"}));
  EXPECT_EQ((*reply)["done"], false);
  EXPECT_TRUE((*reply)["drive"].is_null());
  EXPECT_TRUE((*reply)["driveFolder"].is_null());
  EXPECT_TRUE((*reply)["kitRoot"].is_null());
  EXPECT_FALSE((*reply)["defaultRoot"].get<std::string>().empty());
  EXPECT_EQ((*reply)["ais"].dump(),
            R"j([{"id":"code","label":"Claude Code","present":false},)j"
            R"j({"id":"desktop","label":"Claude 데스크톱","present":false},)j"
            R"j({"id":"antigravity","label":"Antigravity","present":false},)j"
            R"j({"id":"codex","label":"Codex","present":false}])j");
  EXPECT_EQ((*reply)["payload"], false);
  EXPECT_TRUE((*reply)["school"].is_null());
  EXPECT_EQ((*reply)["me"], workspace::me_to_json({}));
  EXPECT_EQ((*reply)["duties"].size(), 16u);
  EXPECT_EQ((*reply)["duties"][0], "교무");
  EXPECT_EQ((*reply)["duties"][15], "늘봄");
}

TEST_F(OnboardTest, DoneOnlyForTrueAndBlankKitRootIsNull) {
  ASSERT_TRUE(workspace::settings_put(roaming(), "onboarded", "yes"));
  workspace::Me me;
  me.kit_root = "   ";
  ASSERT_TRUE(workspace::profile_save(roaming(), me));
  auto reply = call("onboard_get");
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["done"], false);
  EXPECT_TRUE((*reply)["kitRoot"].is_null());

  ASSERT_TRUE(call("onboard_done"));
  me.kit_root = "/somewhere/학교 자료";
  ASSERT_TRUE(workspace::profile_save(roaming(), me));
  reply = call("onboard_get");
  EXPECT_EQ((*reply)["done"], true);
  EXPECT_EQ((*reply)["kitRoot"], "/somewhere/학교 자료");
  EXPECT_EQ((*reply)["me"]["kit_root"], "/somewhere/학교 자료");
}

TEST_F(OnboardTest, DriveFolderIsDescribed) {
  const auto drive = root() / "drive";
  std::filesystem::create_directories(drive);
  set_env("VELLUMAR_DRIVE", drive.string());
  auto reply = call("onboard_get");
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["drive"], drive.string());
  const Json& folder = (*reply)["driveFolder"];
  EXPECT_EQ(folder["root"], (drive / "VELLUMAR").string());
  EXPECT_EQ(folder["onDrive"], true);
  EXPECT_EQ(folder["exists"], false);
}

TEST_F(OnboardTest, FolderInfoTrimsAndDescribesAForeignFolder) {
  const auto materials = root() / "학교 자료";
  write(materials / "00 업무 세션" / "내 메모.txt", "teacher's own");
  auto reply = call("folder_info", Json{{"root", "  " + materials.string() + " \n"}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(keys_of(*reply), (std::vector<std::string>{"root", "session", "exists", "foreign",
                                                       "isKit", "onDrive", "missing", "existing"}));
  EXPECT_EQ((*reply)["root"], materials.string());
  EXPECT_EQ((*reply)["session"], (materials / "00 업무 세션").string());
  EXPECT_EQ((*reply)["exists"], true);
  EXPECT_EQ((*reply)["foreign"], true);
  EXPECT_EQ((*reply)["isKit"], false);
  // Without a readable payload list nothing is counted.
  EXPECT_TRUE((*reply)["missing"].is_null());
  EXPECT_TRUE((*reply)["existing"].is_null());
  make_payload("{broken");
  EXPECT_TRUE((*call("folder_info", Json{{"root", materials.string()}}))["missing"].is_null());
  EXPECT_EQ((*call("onboard_get"))["payload"], false);
  EXPECT_FALSE(call("folder_info", Json{{"root", 3}}));
}

TEST_F(OnboardTest, PickFolderGoesThroughThePickerSeam) {
  SeamsGuard guard;
  std::vector<platform::PickOptions> asked;
  std::optional<std::filesystem::path> answer = root() / "chosen";
  setup_seams().pick_folder = [&](const platform::PickOptions& pick) -> Result<std::optional<std::filesystem::path>> {
    asked.push_back(pick);
    return answer;
  };
  auto chosen = call("pick_folder", Json{{"start", root().string()}});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, (root() / "chosen").string());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "학교 자료 폴더 고르기 (이 안에 「00 업무 세션」 을 둡니다)");
  EXPECT_EQ(asked[0].start, root());

  // A start that is not a folder still opens the dialog, without a start; cancel gives null.
  answer.reset();
  auto cancelled = call("pick_folder", Json{{"start", (root() / "nowhere").string()}});
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(cancelled->is_null());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_FALSE(asked[1].start.has_value());
  EXPECT_TRUE(call("pick_folder", Json{{"start", nullptr}}));
  EXPECT_FALSE(call("pick_folder", Json{{"start", 5}}));
}

}  // namespace
}  // namespace vellumar::app::testing

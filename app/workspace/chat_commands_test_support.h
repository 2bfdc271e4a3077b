#pragma once
// What the daily-command tests share: a call context that records the events, and a temporary
// profile with a work folder and a folder of fake agent programs; pickers a test replaces are
// put back afterwards.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/recording_context.h"
#include "app/workspace/attach_commands.h"
#include "core/workspace/profile.h"
#include "testsupport/temp_home.h"

namespace vellumar::app {


class DailyTest : public testing::TempHomeTest {
 protected:
  DailyTest() = default;
  explicit DailyTest(testing::HomeLayout layout) : TempHomeTest(layout) {}
  void SetUp() override {
    TempHomeTest::SetUp();
    agents = root() / "agents";
    std::filesystem::create_directories(agents);
    set_env("VELLUMAR_TEST_CHAT_DIR", agents.string());
    saved_pickers_ = pickers();
  }
  void TearDown() override {
    pickers() = saved_pickers_;
    TempHomeTest::TearDown();
  }

  // A work folder under a kit root stored in the profile.
  std::filesystem::path make_work_folder() {
    std::filesystem::path kit = root() / "kit";
    std::filesystem::create_directories(kit / "00 업무 세션");
    workspace::Me me;
    me.kit_root = kit.string();
    EXPECT_TRUE(workspace::profile_save(roaming(), me).has_value());
    return kit / "00 업무 세션";
  }

  void place_agent(const std::string& name, const std::string& script) {
    testing::write_file(agents / name, script);
    std::filesystem::permissions(agents / name, std::filesystem::perms::owner_all);
  }

  RecordingContext ctx;
  std::filesystem::path agents;

 private:
  Pickers saved_pickers_;
};

}  // namespace vellumar::app

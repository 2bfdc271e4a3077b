#include "core/board/day_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/board/brief_writer.h"
#include "testsupport/temp_home.h"

namespace vellumar::board {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace std::chrono;
using testing::write_file;

class DayViewTest : public testing::TempHomeTest {
 protected:
  workspace::KnownDirs dirs() const { return {home(), roaming(), local()}; }
  static std::vector<std::string> keys(const json& j) {
    std::vector<std::string> out;
    for (auto& [k, v] : j.items()) out.push_back(k);
    return out;
  }
};

TEST_F(DayViewTest, APcWithNothingStillFillsEveryField) {
  set_env("VELLUMAR_DRIVE", std::nullopt);
  set_env("FIELD_RUNNER_DRIVE", std::nullopt);
  json view = today_view_to_json(collect_today(dirs(), 2026y / March / 9d));
  EXPECT_THAT(keys(view), ::testing::ElementsAre("today", "drive", "sources", "board", "sessions",
                                                 "routines", "school", "ical", "google"));
  EXPECT_EQ(view["today"], "2026-03-09");
  EXPECT_TRUE(view["drive"].is_null());
  EXPECT_TRUE(view["sources"].is_null());
  EXPECT_TRUE(view["school"].is_null());
  EXPECT_EQ(view["sessions"], json::array());
  EXPECT_EQ(view["routines"], json::array());
  EXPECT_EQ(view["board"]["rev"], 0);
  EXPECT_EQ(view["ical"].dump(), R"({"fetchedAt":null,"calendars":[],"events":[]})");
  EXPECT_THAT(keys(view["google"]),
              ::testing::ElementsAre("hasClient", "signedIn", "email", "name", "fetchedAt",
                                     "calendars", "events", "error"));
}

TEST_F(DayViewTest, GathersTheDriveTheBoardTheClaudeDataAndTheSchool) {
  const fs::path drive = root() / "drive";
  fs::copy(fs::path(VELLUMAR_TESTDATA) / "drive", drive, fs::copy_options::recursive);
  set_env("VELLUMAR_DRIVE", drive.string());
  write_file(data() / "board.json", R"({"extra":1,"rev":4})");
  write_file(roaming() / "VELLUMAR" / "settings.json",
             R"({"school":{"code":"7010000","name":"한빛초"}})");
  write_file(roaming() / "Claude" / "claude-code-sessions" / "u" / "o" / "local_1.json",
             R"({"sessionId":"s1"})");
  json view = today_view_to_json(collect_today(dirs(), 2026y / March / 9d));
  EXPECT_EQ(view["drive"], drive.string());
  EXPECT_EQ(view["sources"]["today"], "2026-03-09");
  EXPECT_EQ(view["sources"]["status"]["week"], 2);
  EXPECT_THAT(keys(view["board"]), ::testing::ElementsAre("sessions", "needs", "todos", "briefs",
                                                          "log", "seq", "rev", "extra"));
  EXPECT_EQ(view["sessions"][0]["id"], "s1");
  EXPECT_EQ(view["school"]["name"], "한빛초");
  EXPECT_EQ(view["school"]["classes_year"], nullptr);

  // The view hands straight to the brief writer.
  TodayView v = collect_today(dirs(), 2026y / March / 9d);
  std::string brief = write_brief("morning", brief_input(v), v.today);
  EXPECT_THAT(brief, ::testing::StartsWith("- 수업일: 1학기 2주차 · 남은 수업일 "));
}

}  // namespace
}  // namespace vellumar::board

#pragma once
// Shared pieces of the calendar-side command tests: a context that records events, a NEIS
// stand-in for the academic calendar and small writers of the data folder's files.
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shell/recording_context.h"
#include "core/workspace/profile.h"
#include "core/workspace/settings.h"
#include "testsupport/loopback_server.h"
#include "testsupport/temp_home.h"

namespace vellumar::app::test {

using app::RecordingContext;

// A profile with a NEIS stand-in that answers the academic calendar with `days`
// ("%Y%m%d" date, name) for every month asked.
class CalendarCommandTest : public testing::TempHomeTest {
 protected:
  CalendarCommandTest() = default;
  explicit CalendarCommandTest(testing::HomeLayout layout) : TempHomeTest(layout) {}
  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("TZ", "KST-9");
    set_env("VELLUMAR_DRIVE", std::nullopt);
    set_env("FIELD_RUNNER_DRIVE", std::nullopt);
    neis_.server().Get(R"(/hub/(\w+))", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mu_);
      if (neis_status_ != 200) {
        res.status = neis_status_;
        return;
      }
      Json rows = Json::array();
      for (const auto& [date, name] : days_) rows.push_back({{"AA_YMD", date}, {"EVENT_NM", name}});
      Json body = {{"SchoolSchedule", Json::array({Json::object(), {{"row", rows}}})}};
      res.set_content(body.dump(), "application/json");
    });
    neis_.start();
    set_env("VELLUMAR_TEST_NEIS", neis_.url("/"));
  }

  void school_days(std::vector<std::pair<std::string, std::string>> days) {
    std::lock_guard lock(mu_);
    days_ = std::move(days);
  }
  void neis_status(int status) {
    std::lock_guard lock(mu_);
    neis_status_ = status;
  }
  std::size_t neis_requests() const { return neis_.requests().size(); }

  static workspace::School school() {
    workspace::School s;
    s.office_code = "J10";
    s.code = "7530000";
    s.name = "별빛초등학교";
    return s;
  }
  // Saves the school in the settings, as the school commands do.
  void save_school() {
    ASSERT_TRUE(workspace::settings_put(roaming(), "school", workspace::school_to_json(school())));
  }

  RecordingContext ctx;

 private:
  testing::LoopbackServer neis_;
  std::mutex mu_;
  std::vector<std::pair<std::string, std::string>> days_;
  int neis_status_ = 200;
};

}  // namespace vellumar::app::test

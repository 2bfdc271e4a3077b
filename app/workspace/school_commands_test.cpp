// School commands against a loopback stand-in for NEIS: search, save with class counts, the
// school's day and one day's meals.
#include "app/workspace/school_commands.h"

#include <functional>

#include <gmock/gmock.h>

#include "app/workspace/chat_commands_test_support.h"
#include "core/school/academic.h"
#include "testsupport/loopback_server.h"

namespace vellumar::app {
namespace {
namespace fs = std::filesystem;
namespace ws = workspace;
using namespace std::chrono;

using Answer = std::function<std::pair<int, std::string>(const httplib::Request&)>;

class SchoolTest : public DailyTest {
 protected:
  void SetUp() override {
    DailyTest::SetUp();
    server_.server().Get(R"(/hub/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      auto [status, body] = answer_ ? answer_(req) : std::pair<int, std::string>{404, ""};
      res.status = status;
      res.set_content(body, "application/json");
    });
    server_.start();
    set_env("VELLUMAR_TEST_NEIS", server_.url("/"));
  }
  std::vector<testing::LoggedRequest> requests() const { return server_.requests(); }
  Answer answer_;

  static ws::School elementary() {
    ws::School s;
    s.office_code = "J10";
    s.code = "7530000";
    s.name = "별빛초등학교";
    s.kind = "초등학교";
    return s;
  }

 private:
  testing::LoopbackServer server_;
};

constexpr const char* kNoData = R"({"RESULT":{"CODE":"INFO-200","MESSAGE":"해당하는 데이터가 없습니다."}})";

std::string class_reply(int count) {
  return R"({"classInfo":[{"head":[{"list_total_count":)" + std::to_string(count) +
         R"(},{"RESULT":{"CODE":"INFO-000"}}]},{"row":[{"GRADE":"1"}]}]})";
}

TEST_F(SchoolTest, SearchAsksOnePageWithTheOfficeFilterFirst) {
  answer_ = [](const httplib::Request&) {
    return std::pair{200, std::string(R"({"schoolInfo":[{"head":[{"list_total_count":37}]},)"
                                      R"({"row":[{"SCHUL_NM":" 해남초등학교 ","SD_SCHUL_CODE":"1"}]}]})")};
  };
  auto reply = school_search(Json{{"name", " 해남 "}, {"office", "J10"}}, ctx);
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ((*reply)["total"], 37);
  EXPECT_EQ((*reply)["schools"][0]["name"], "해남초등학교");
  EXPECT_EQ((*reply)["schools"][0]["classes"], Json::array());
  EXPECT_EQ((*reply)["schools"][0]["classes_year"], Json(nullptr));
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_THAT(requests()[0].target, ::testing::StartsWith("/hub/schoolInfo?ATPT_OFCDC_SC_CODE=J10&Type=json&pIndex=1&pSize=5&SCHUL_NM="));

  for (Json office : {Json("b10"), Json("X10"), Json(""), Json(nullptr)}) {
    ASSERT_TRUE(school_search(Json{{"name", "해남"}, {"office", office}}, ctx).has_value());
    EXPECT_THAT(requests().back().target, ::testing::StartsWith("/hub/schoolInfo?Type=json&"));
  }
  answer_ = [](const httplib::Request&) { return std::pair{200, std::string(kNoData)}; };
  EXPECT_EQ(school_search(Json{{"name", "해남"}}, ctx)->dump(), R"({"total":0,"schools":[]})");
  answer_ = [](const httplib::Request&) { return std::pair{500, std::string("")}; };
  EXPECT_EQ(school_search(Json{{"name", "해남"}}, ctx).error(), "포털이 500 로 답했습니다");
  answer_ = [](const httplib::Request&) {
    return std::pair{200, std::string(R"({"RESULT":{"CODE":"ERROR-290","MESSAGE":" 인증키가 유효하지 않습니다. "}})")};
  };
  EXPECT_EQ(school_search(Json{{"name", "해남"}}, ctx).error(), "ERROR-290  인증키가 유효하지 않습니다.");
  auto n = requests().size();
  EXPECT_EQ(school_search(Json{{"name", " 해 "}}, ctx).error(), "학교 이름을 두 글자 이상 적어 주세요");
  EXPECT_EQ(requests().size(), n);
}

TEST_F(SchoolTest, SaveStoresTheClassCountsOfTheAcademicYear) {
  answer_ = [](const httplib::Request& req) { return std::pair{200, class_reply(std::stoi(req.get_param_value("GRADE")) + 1)}; };
  EXPECT_EQ(*school_get(Json::object(), ctx), Json(nullptr));
  auto saved = school_save(Json{{"school", ws::school_to_json(elementary())}}, ctx);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ((*saved)["classes"], Json({2, 3, 4, 5, 6, 7}));
  EXPECT_EQ((*saved)["classes_year"], academic_year_of(school::local_today()));
  EXPECT_EQ(*school_get(Json::object(), ctx), *saved);
  ASSERT_EQ(requests().size(), 6u);
  EXPECT_EQ(requests()[0].target,
            "/hub/classInfo?Type=json&pSize=1&ATPT_OFCDC_SC_CODE=J10&SD_SCHUL_CODE=7530000&AY=" +
                std::to_string(academic_year_of(school::local_today())) + "&GRADE=1");
}

TEST_F(SchoolTest, ClassCountFailuresKeepTheSchoolAsItCame) {
  ws::School middle = elementary();
  middle.kind = "중학교";
  middle.classes = {9};
  middle.classes_year = 2020;
  // Every grade without data, then the third grade failing: the given counts stay.
  for (Answer a : {Answer([](const httplib::Request&) { return std::pair{200, std::string(kNoData)}; }),
                   Answer([](const httplib::Request& req) {
                     return req.get_param_value("GRADE") == "3" ? std::pair{500, std::string("")}
                                                                : std::pair{200, class_reply(4)};
                   })}) {
    answer_ = a;
    EXPECT_EQ(fetch_class_counts(middle, year_month_day{2027y / February / 10}), middle);
  }
  EXPECT_EQ(requests().back().params.find("AY")->second, "2026");
  EXPECT_EQ(requests().size(), 6u);  // three grades each
  // A damaged settings file gives way to one with only the school.
  testing::write_file(roaming() / "VELLUMAR" / "settings.json", "{not json");
  ASSERT_TRUE(school_save(Json{{"school", ws::school_to_json(middle)}}, ctx).has_value());
  EXPECT_EQ(ws::school_load(roaming()), middle);
}

TEST(AcademicYear, JanuaryAndFebruaryBelongToTheYearBefore) {
  EXPECT_EQ(academic_year_of(2027y / February / 28), 2026);
  EXPECT_EQ(academic_year_of(2027y / March / 1), 2027);
  EXPECT_EQ(academic_year_of(2026y / December / 31), 2026);
}

TEST(SchoolWeek, MondayToFridayOfTheDaysWeek) {
  using Days = std::array<std::string, 5>;
  // 2026-12-27 is a Sunday, 2026-12-28 a Monday.
  EXPECT_EQ(school_week_days(2026y / December / 27), (Days{"20261221", "20261222", "20261223", "20261224", "20261225"}));
  EXPECT_EQ(school_week_days(2026y / December / 28), (Days{"20261228", "20261229", "20261230", "20261231", "20270101"}));
  EXPECT_EQ(school_week_days(2027y / January / 1), (Days{"20261228", "20261229", "20261230", "20261231", "20270101"}));
}

TEST_F(SchoolTest, WithoutASchoolTheDayIsEmpty) {
  EXPECT_EQ(*school_today(Json::object(), ctx), Json(nullptr));
  EXPECT_EQ(*school_week(Json::object(), ctx), Json::array());
  EXPECT_TRUE(requests().empty());
}

TEST_F(SchoolTest, WeekGivesFiveDaysEvenWhenMealsFail) {
  ASSERT_TRUE(ws::school_store(roaming(), elementary()).has_value());
  answer_ = [](const httplib::Request&) { return std::pair{500, std::string("")}; };
  auto week = school_week(Json::object(), ctx);
  ASSERT_TRUE(week.has_value());
  ASSERT_EQ(week->size(), 5u);
  auto days = school_week_days(school::local_today());
  for (int i = 0; i < 5; ++i) EXPECT_EQ((*week)[i], Json::array({Json(days[i]), Json::array()}));
}

TEST_F(SchoolTest, TodayCarriesTheBuiltRecord) {
  ASSERT_TRUE(ws::school_store(roaming(), elementary()).has_value());
  answer_ = [](const httplib::Request&) { return std::pair{200, std::string(kNoData)}; };
  auto today = school_today(Json::object(), ctx);
  ASSERT_TRUE(today.has_value());
  std::vector<std::string> keys;
  for (auto& [k, v] : today->items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"school", "date", "meals", "meal_error", "stats", "month",
                                            "month_error", "sites"}));
  EXPECT_EQ((*today)["school"], "별빛초등학교");
  EXPECT_EQ((*today)["meals"], Json::array());
}

TEST_F(SchoolTest, MealOfChecksTheCodesAndTheDay) {
  answer_ = [](const httplib::Request&) { return std::pair{200, std::string(kNoData)}; };
  for (auto [office, code] : std::vector<std::pair<std::string, std::string>>{
           {"", "1"}, {"J100X", "1"}, {"J 0", "1"}, {"가", "1"}, {"J10", ""}, {"J10", std::string(13, '1')}})
    EXPECT_EQ(meal_of(Json{{"officeCode", office}, {"code", code}}, ctx).error(), "학교 코드가 이상합니다");
  EXPECT_TRUE(requests().empty());

  std::string today = school::date_compact(school::local_today());
  for (Json ymd : {Json(nullptr), Json("2027-03-02"), Json("2027030"), Json("20270399")}) {
    Json args{{"officeCode", "J10"}, {"code", "7530000"}};
    if (!ymd.is_null() || true) args["ymd"] = ymd;
    EXPECT_EQ(*meal_of(args, ctx), Json::array());
    std::string want = ymd == "20270399" ? "20270399" : today;
    EXPECT_EQ(requests().back().target,
              "/hub/mealServiceDietInfo?Type=json&pSize=100&ATPT_OFCDC_SC_CODE=J10&SD_SCHUL_CODE=7530000&MLSV_YMD=" + want);
  }
  answer_ = [](const httplib::Request&) { return std::pair{200, std::string(R"({"RESULT":{"CODE":"ERROR-300","MESSAGE":"x"}})")}; };
  EXPECT_FALSE(meal_of(Json{{"officeCode", "J10"}, {"code", "1"}}, ctx).has_value());
}

}  // namespace
}  // namespace vellumar::app

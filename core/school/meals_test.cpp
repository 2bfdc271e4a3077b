#include "core/school/meals.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/school/neis_test_fixture.h"

namespace vellumar::school {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

TEST(NeisMealsParse, DishesAndAllergies) {
  auto meals = neis_meals_parse(testdata_file("meals_day.json"));
  ASSERT_TRUE(meals) << meals.error();
  ASSERT_EQ(meals->size(), 2u);
  const Meal& lunch = (*meals)[0];
  EXPECT_EQ(lunch.kind, "중식");
  EXPECT_EQ(lunch.calories, "650.2 Kcal");
  EXPECT_EQ(lunch.dishes, (std::vector<std::string>{"쌀밥", "된장국", "김치", "떡(2)", ""}));
  EXPECT_EQ(lunch.allergy, (std::vector<std::string>{"", "5.6.13", "9", "5", "1.2"}));
  const Meal& dinner = (*meals)[1];
  EXPECT_EQ(dinner.calories, "");
  // Words, empty parentheses, text after the parenthesis and full-width ones stay whole.
  EXPECT_EQ(dinner.dishes, (std::vector<std::string>{"잡곡밥(뜨거운)", "국()", "빵(1)맛", "죽（3）"}));
  EXPECT_EQ(dinner.allergy, (std::vector<std::string>{"", "", "", ""}));
}

TEST(NeisMealsParse, RowsWithoutDishesAndFailures) {
  auto meals = neis_meals_parse(R"({"mealServiceDietInfo":[{"row":[{"MMEAL_SC_NM":3},"x"]}]})");
  ASSERT_TRUE(meals);
  ASSERT_EQ(meals->size(), 2u);
  EXPECT_EQ((*meals)[0], Meal{});
  EXPECT_EQ((*meals)[1], Meal{});
  EXPECT_TRUE(neis_meals_parse(testdata_file("no_data.json"))->empty());
  EXPECT_EQ(neis_meals_parse(R"({"RESULT":{"CODE":"ERROR-290"}})").error(), "ERROR-290");
}

class MealCacheTest : public NeisTest {
 protected:
  fs::path cache() { return meal_cache_path(data(), "20250304"); }
  void age(std::chrono::seconds by) {
    fs::last_write_time(cache(), fs::file_time_type::clock::now() - by);
  }
};

TEST_F(MealCacheTest, FetchesOnceAndWritesTheDay) {
  answer("mealServiceDietInfo", testdata_file("meals_day.json"));
  auto meals = school_meals_of_day(data(), school(), "20250304");
  ASSERT_TRUE(meals) << meals.error();
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].params.find("MLSV_YMD")->second, "20250304");
  EXPECT_EQ(cache().filename(), "급식 20250304.json");
  // A day with meals is kept for good.
  age(std::chrono::hours(24 * 30));
  auto again = school_meals_of_day(data(), school(), "20250304");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *meals);
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(MealCacheTest, CacheFileBytes) {
  answer("mealServiceDietInfo",
         R"j({"mealServiceDietInfo":[{"row":[{"MMEAL_SC_NM":"중식","DDISH_NM":"밥<br/>국(5.6)","CAL_INFO":"1 Kcal"}]}]})j");
  ASSERT_TRUE(school_meals_of_day(data(), school(), "20250304"));
  EXPECT_EQ(read_file(cache()),
            "[\n  {\n    \"kind\": \"중식\",\n    \"dishes\": [\n      \"밥\",\n      \"국\"\n    ],\n"
            "    \"allergy\": [\n      \"\",\n      \"5.6\"\n    ],\n    \"calories\": \"1 Kcal\"\n  }\n]");
}

TEST_F(MealCacheTest, EmptyDayLivesAnHour) {
  answer("mealServiceDietInfo", testdata_file("no_data.json"));
  ASSERT_TRUE(school_meals_of_day(data(), school(), "20250304"));
  EXPECT_EQ(read_file(cache()), "[]");
  age(std::chrono::minutes(30));
  ASSERT_TRUE(school_meals_of_day(data(), school(), "20250304"));
  EXPECT_EQ(requests().size(), 1u);
  age(std::chrono::minutes(61));
  ASSERT_TRUE(school_meals_of_day(data(), school(), "20250304"));
  EXPECT_EQ(requests().size(), 2u);
  age(-std::chrono::minutes(10));  // a file time in the future
  ASSERT_TRUE(school_meals_of_day(data(), school(), "20250304"));
  EXPECT_EQ(requests().size(), 3u);
}

TEST_F(MealCacheTest, FailedFetchKeepsTheOldFile) {
  write_file(cache(), "[]");
  age(std::chrono::hours(2));
  answer("mealServiceDietInfo", "{}", 503);
  auto failed = school_meals_of_day(data(), school(), "20250304");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("나이스 공개 자료를 받지 못했습니다("));
  EXPECT_EQ(read_file(cache()), "[]");
}

TEST_F(MealCacheTest, DamagedCacheIsFetchedAgain) {
  answer("mealServiceDietInfo", testdata_file("meals_day.json"));
  const std::string damaged[] = {
      R"([{"kind":"중식","dishes":[],"allergy":[]}])",  // no calories
      "[] x",
      "\xEF\xBB\xBF[]",
      "not json",
  };
  std::size_t n = 0;
  for (const auto& text : damaged) {
    write_file(cache(), text);
    auto meals = school_meals_of_day(data(), school(), "20250304");
    ASSERT_TRUE(meals) << text;
    EXPECT_EQ(meals->size(), 2u) << text;
    EXPECT_EQ(requests().size(), ++n) << text;
  }
}

}  // namespace
}  // namespace vellumar::school

#include "core/school/neis_school_search.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/school/neis_test_fixture.h"

namespace vellumar::school {
namespace {

using SchoolSearchTest = NeisTest;

TEST_F(SchoolSearchTest, ListsSchoolsWithTheServiceTotal) {
  answer("schoolInfo", testdata_file("school_info_search.json"));
  auto found = school_search(" 해남 ", std::string("Q10"));
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->total, 37u);
  ASSERT_EQ(found->schools.size(), 3u);
  const auto& s = found->schools[0];
  EXPECT_EQ(s.district, "전라남도해남교육지원청");
  EXPECT_EQ(s.homepage, "");
  EXPECT_TRUE(s.classes.empty());
  EXPECT_FALSE(s.classes_year);
  EXPECT_EQ(found->schools[1].code, "");  // not a text
  EXPECT_EQ(found->schools[2], workspace::School{});
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].target,
            "/hub/schoolInfo?ATPT_OFCDC_SC_CODE=Q10&Type=json&pIndex=1&pSize=5&SCHUL_NM=%ED%95%B4%EB%82%A8");
  auto j = school_search_to_json(*found);
  EXPECT_EQ(j["total"], 37);
  EXPECT_EQ(j["schools"][0]["office_code"], "Q10");
  EXPECT_EQ(j["schools"].size(), 3u);
}

TEST_F(SchoolSearchTest, OfficeFilterOnlyForKnownCodes) {
  answer("schoolInfo", testdata_file("no_data.json"));
  for (const std::optional<std::string>& office : {std::optional<std::string>("X10"), {"b10"}, {""}, {}}) {
    auto found = school_search("해남", office);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->total, 0u);
    EXPECT_TRUE(found->schools.empty());
  }
  for (const auto& r : requests()) EXPECT_TRUE(r.target.starts_with("/hub/schoolInfo?Type=json&")) << r.target;
}

TEST_F(SchoolSearchTest, TotalIsAtLeastTheRows) {
  answer("schoolInfo", R"({"schoolInfo":[{"row":[{},{},{}]}]})");
  EXPECT_EQ(school_search("해남", std::nullopt)->total, 3u);
}

TEST_F(SchoolSearchTest, Refusals) {
  EXPECT_EQ(school_search("가", std::nullopt).error(), "학교 이름을 두 글자 이상 적어 주세요");
  EXPECT_EQ(school_search("  a  ", std::nullopt).error(), "학교 이름을 두 글자 이상 적어 주세요");
  EXPECT_TRUE(requests().empty());
  struct Case {
    std::string body;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {"{}", 500, "포털이 500 로 답했습니다"},
      {"[]", 200, "답의 꼴이 다릅니다"},
      {R"({"schoolInfo":{}})", 200, "답의 꼴이 다릅니다"},
      {R"({"RESULT":{"CODE":"ERROR-290","MESSAGE":" 인증키가 유효하지 않습니다. "}})", 200,
       "ERROR-290  인증키가 유효하지 않습니다."},
      {R"({"RESULT":{}})", 200, ""},
  };
  for (const auto& c : cases) {
    answer("schoolInfo", c.body, c.status);
    auto found = school_search("해남", std::nullopt);
    ASSERT_FALSE(found) << c.body;
    EXPECT_EQ(found.error(), c.error) << c.body;
  }
  answer("schoolInfo", "<html>");
  EXPECT_TRUE(school_search("해남", std::nullopt).error().starts_with("답을 읽지 못했습니다("));
  set_env("VELLUMAR_TEST_NEIS", "http://127.0.0.1:1");
  EXPECT_TRUE(school_search("해남", std::nullopt).error().starts_with("나이스 교육정보 개방 포털에 닿지 못했습니다("));
}

}  // namespace
}  // namespace vellumar::school

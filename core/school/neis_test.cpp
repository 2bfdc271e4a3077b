#include "core/school/neis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/school/academic.h"
#include "core/school/meals.h"
#include "core/school/neis_school_search.h"
#include "core/school/neis_test_fixture.h"
#include "core/workspace/vault.h"
#include "testsupport/memory_bound.h"

namespace vellumar::school {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(NeisRows, RepliesAndTheirRows) {
  struct Case {
    const char* what;
    std::string reply;
    std::optional<std::string> error;  // none: success
    std::size_t rows;
  };
  const Case cases[] = {
      {"no data", R"({"RESULT":{"CODE":"INFO-200","MESSAGE":"x"}})", std::nullopt, 0},
      {"no data beside the service",
       R"({"S":[{"row":[{"a":"1"}]}],"RESULT":{"CODE":"INFO-200"}})", std::nullopt, 0},
      {"refusal", R"({"RESULT":{"CODE":"ERROR-300"}})", "ERROR-300", 0},
      {"code a number", R"({"RESULT":{"CODE":200}})", "", 0},
      {"result not an object", R"({"RESULT":"INFO-200"})", "", 0},
      {"result without code", R"({"RESULT":{}})", "", 0},
      {"array reply", "[]", std::nullopt, 0},
      {"service missing", R"({"T":[]})", std::nullopt, 0},
      {"service not an array", R"({"S":{"row":[]}})", std::nullopt, 0},
      {"second element has the rows", R"({"S":[{"head":[]},7,{"row":[{"a":"1"},{"a":"2"}]},{"row":[{}]}]})",
       std::nullopt, 2},
      {"no element has rows", R"({"S":[{"row":{}}]})", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    auto rows = neis_rows(c.reply, "S");
    if (c.error) {
      ASSERT_FALSE(rows) << c.what;
      EXPECT_EQ(rows.error(), *c.error) << c.what;
    } else {
      ASSERT_TRUE(rows) << c.what << ": " << rows.error();
      EXPECT_EQ(rows->size(), c.rows) << c.what;
    }
  }
  auto rows = neis_rows(R"({"S":[{"row":[{"a":"1"},{"a":"2"}]}]})", "S");
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[1]["a"], "2");
}

TEST(NeisRows, HtmlPageIsUnreadable) {
  auto rows = neis_rows("<html><body>점검 중</body></html>", "S");
  ASSERT_FALSE(rows);
  EXPECT_THAT(rows.error(), StartsWith("답을 읽지 못했습니다("));
  EXPECT_TRUE(rows.error().ends_with(")"));
  EXPECT_GT(rows.error().size(), std::string("답을 읽지 못했습니다()").size());
}

TEST(FormUrlencode, EncodesLikeAForm) {
  EXPECT_EQ(form_urlencode({{"a b", "가&=+"}, {"x", ""}, {"k", "A-z_0.9*~"}}),
            "a+b=%EA%B0%80%26%3D%2B&x=&k=A-z_0.9*%7E");
}

using NeisGetTest = NeisTest;

TEST_F(NeisGetTest, SendsTheQueryInOrder) {
  answer("SchoolSchedule", R"({"ok":1})");
  auto s = school();
  s.office_code = "";
  auto body = neis_get("SchoolSchedule", s, {{"AA_FROM_YMD", "20250301"}, {"AA_TO_YMD", "20250401"}});
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(*body, R"({"ok":1})");
  auto log = requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].target,
            "/hub/SchoolSchedule?Type=json&pSize=100&ATPT_OFCDC_SC_CODE=&SD_SCHUL_CODE=7530000"
            "&AA_FROM_YMD=20250301&AA_TO_YMD=20250401");
}

TEST_F(NeisGetTest, FailuresAndBodies) {
  answer("mealServiceDietInfo", R"({"RESULT":{"CODE":"INFO-200"}})", 500);
  auto failed = neis_get("mealServiceDietInfo", school(), {});
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error(), StartsWith("나이스 공개 자료를 받지 못했습니다("));
  EXPECT_THAT(failed.error(), HasSubstr("500"));

  answer("mealServiceDietInfo", std::string("{\"a\":\"\xFF\"}"));
  auto lossy = neis_get("mealServiceDietInfo", school(), {});
  ASSERT_TRUE(lossy);
  EXPECT_EQ(*lossy, "{\"a\":\"\xEF\xBF\xBD\"}");

  answer("mealServiceDietInfo", std::string(10 * 1024 * 1024 + 1, ' '));
  auto big = neis_get("mealServiceDietInfo", school(), {});
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "response too big for into_string");
}

// A reply past the limit is refused as it arrives: the client takes little more than the limit
// and stays within a small memory bound however much the server would send.
TEST_F(NeisGetTest, AHugeReplyIsRefusedWhileItArrives) {
  struct Case {
    std::size_t total;
    bool ok;
  };
  const Case cases[] = {{kNeisMaxBody, true}, {kNeisMaxBody + 1, false}, {600u << 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    answer_spaces("mealServiceDietInfo", c.total);
    std::optional<Result<std::string>> reply;
    {
      testing::MemoryBound bound(512 << 20);
      reply = neis_get("mealServiceDietInfo", school(), {});
    }
    if (c.ok) {
      ASSERT_TRUE(*reply) << reply->error();
      EXPECT_EQ(reply->value().size(), c.total);
    } else {
      ASSERT_FALSE(*reply);
      EXPECT_EQ(reply->error(), "response too big for into_string");
      EXPECT_LT(sent(), kNeisMaxBody + (64u << 20));
    }
  }
}

// A failed exchange is told in Korean, never in the transfer library's English.
TEST_F(NeisGetTest, FailedExchangesAreToldInKorean) {
  answer_late("mealServiceDietInfo");
  EXPECT_EQ(neis_get("mealServiceDietInfo", school(), {}).error(), "나이스 공개 자료를 받지 못했습니다(1초 안에 답이 없음)");
  set_env("VELLUMAR_TEST_NEIS", "http://127.0.0.1:1");
  EXPECT_EQ(neis_get("mealServiceDietInfo", school(), {}).error(), "나이스 공개 자료를 받지 못했습니다(서버에 연결하지 못함)");
  EXPECT_EQ(school_search("별빛초", std::nullopt).error(),
            "나이스 교육정보 개방 포털에 닿지 못했습니다(서버에 연결하지 못함). 인터넷 연결을 확인해 주세요. 학교는 "
            "나중에 설정 → 우리 학교에서 골라도 됩니다.");
}

// The week's five days of meals from a service that has stopped answering: the first request
// waits out its time limit, the other four fail at once without asking.
TEST_F(NeisGetTest, AViewStopsAskingOnceARequestWentUnanswered) {
  answer_late("mealServiceDietInfo");
  NeisView view;
  std::vector<std::string> errors;
  for (const char* day : {"20260302", "20260303", "20260304", "20260305", "20260306"})
    errors.push_back(school_meals_of_day(data(), school(), day, &view).error());
  EXPECT_EQ(errors, (std::vector<std::string>{"나이스 공개 자료를 받지 못했습니다(1초 안에 답이 없음)",
                                              "나이스 공개 자료를 받지 못했습니다(앞선 요청에 나이스가 답하지 않아 묻지 않음)",
                                              "나이스 공개 자료를 받지 못했습니다(앞선 요청에 나이스가 답하지 않아 묻지 않음)",
                                              "나이스 공개 자료를 받지 못했습니다(앞선 요청에 나이스가 답하지 않아 묻지 않음)",
                                              "나이스 공개 자료를 받지 못했습니다(앞선 요청에 나이스가 답하지 않아 묻지 않음)"}));
  EXPECT_EQ(requests().size(), 1u);
  // A school year's twelve months of academic days ask once too; each month is named.
  answer_late("SchoolSchedule");
  using namespace std::chrono;
  AcademicDays year = academic_days(data(), school(), 2026y / March / 1d, 2027y / February / 28d, 2026y / March / 2d);
  EXPECT_EQ(requests().size(), 2u);
  ASSERT_TRUE(year.note);
  EXPECT_THAT(*year.note, HasSubstr("2027. 2.: 나이스 공개 자료를 받지 못했습니다(앞선 요청에 나이스가 답하지 않아 묻지 않음)"));
  // Another failure than no answer leaves the view's next request to be tried.
  set_env("VELLUMAR_TEST_NEIS", "http://127.0.0.1:1");
  NeisView fresh;
  EXPECT_EQ(neis_get("mealServiceDietInfo", school(), {}, &fresh).error(), "나이스 공개 자료를 받지 못했습니다(서버에 연결하지 못함)");
  EXPECT_FALSE(fresh.unanswered);
}

TEST_F(NeisGetTest, TestOriginOnlyInTestMode) {
  set_env("VELLUMAR_TEST_VAULT", std::nullopt);
  EXPECT_EQ(neis_origin(), "https://open.neis.go.kr");
}

// Both services' test switches name the loopback host and nothing else; any other value leaves
// the real service in place.
TEST_F(NeisGetTest, TestSwitchesPointOnlyAtTheLoopbackHost) {
  struct Case {
    std::string value;
    std::optional<std::string> base;
  } cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"https://127.0.0.1:8443//", "https://127.0.0.1:8443"},
      {"HTTP://127.0.0.1", "HTTP://127.0.0.1"},
      {"http://127.0.0.1", "http://127.0.0.1"},
      {"http://open.neis.example", std::nullopt},
      {"https://attacker.example:443", std::nullopt},
      {"http://127.0.0.1.attacker.example", std::nullopt},
      {"http://127.0.0.1:80@attacker.example", std::nullopt},
      {"http://attacker.example@127.0.0.1:80", std::nullopt},
      {"http://127.0.0.1:8080/hub", std::nullopt},
      {"http://127.0.0.1:8080?x=1", std::nullopt},
      {"http://127.0.0.1:80x", std::nullopt},
      {"http://localhost:8080", std::nullopt},
      {"ftp://127.0.0.1:21", std::nullopt},
      {"127.0.0.1:8080", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    set_env("VELLUMAR_TEST_NEIS", c.value);
    set_env("VELLUMAR_TEST_GOOGLE", c.value);
    EXPECT_EQ(neis_origin(), c.base.value_or("https://open.neis.go.kr"));
    EXPECT_EQ(workspace::test_google_base(), c.base);
  }
}

}  // namespace
}  // namespace vellumar::school

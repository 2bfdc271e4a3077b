#include "core/registry/json_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vellumar::registry {
namespace {

TEST(BlankJsonComments, BlanksCommentsAndTrailingCommasOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"{\"a\": 1, // c\n}", "{\"a\": 1      \n}"},
      {"/* x\r\n y */{}", "    \r\n     {}"},
      {"{\"a\": \"//not\", \"b\": \"q\\\"//\"}", "{\"a\": \"//not\", \"b\": \"q\\\"//\"}"},
      {"[1,]", "[1 ]"},
      {"[1, /* c */ ]", "[1" + std::string(10, ' ') + "]"},
      {"{\"a\":1,\"b\":2}", "{\"a\":1,\"b\":2}"},
      {"{} /* open", "{}        "},
      {"[1,/]", "[1,/]"},
      {"{\"a\":1,\r\n}", "{\"a\":1 \r\n}"},
      {"// 한글 주석\r\n{}", "                \r\n{}"},
      {"\"unclosed , }", "\"unclosed , }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(blank_json_comments(c.in), c.out) << c.in;
    EXPECT_EQ(blank_json_comments(c.in).size(), c.in.size());
  }
}

TEST(ParseJsonText, ReadsTolerantlyInOrder) {
  struct Case {
    std::string in;
    std::string compact;
  } cases[] = {
      {"", "{}"},
      {" \n\t\xE3\x80\x80 ", "{}"},
      {"{\"a\": 1,}", "{\"a\":1}"},
      {"// c\n{\"b\": 1, \"a\": [1, 2,],}", "{\"b\":1,\"a\":[1,2]}"},
      {"{\"a\": 1, \"b\": 2, \"a\": 3}", "{\"a\":3,\"b\":2}"},
  };
  for (const auto& c : cases) {
    auto v = parse_json_text(c.in);
    ASSERT_TRUE(v) << c.in;
    EXPECT_EQ(v->dump(), c.compact) << c.in;
  }
}

TEST(ParseJsonText, FailuresNameLineAndColumnOrTheTopLevel) {
  struct Case {
    std::string in;
    std::string message;
  } cases[] = {
      {"{\n  \"a\": x\n}", "JSON 을 읽지 못했습니다(2 째 줄 8 째 칸)"},
      {"/* a\n b */ {\"a\": }", "JSON 을 읽지 못했습니다(2 째 줄 13 째 칸)"},
      {"[1]", "맨 바깥이 { } 가 아닙니다"},
      {"\"text\"", "맨 바깥이 { } 가 아닙니다"},
  };
  for (const auto& c : cases) {
    auto v = parse_json_text(c.in);
    ASSERT_FALSE(v) << c.in;
    EXPECT_EQ(json_error_text(v.error()), c.message) << c.in;
  }
}

TEST(RegistryErrorOf, RefusalsStayShapeErrors) {
  EXPECT_EQ(registry_error_of(JsonFailure::refused("안 됨")), RegistryError::shape("안 됨"));
  EXPECT_EQ(registry_error_of(JsonFailure::not_an_object()),
            RegistryError::read("맨 바깥이 { } 가 아닙니다"));
  EXPECT_EQ(registry_error_text(registry_error_of(JsonFailure::because("1 째 줄 2 째 칸"))),
            "설정 파일을 읽지 못했습니다: JSON 을 읽지 못했습니다(1 째 줄 2 째 칸)");
}

}  // namespace
}  // namespace vellumar::registry

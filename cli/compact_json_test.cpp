#include "cli/compact_json.h"

#include <gtest/gtest.h>

namespace vellumar::cli {
namespace {

TEST(CompactJson, RewritesCompactlyKeepingNumbersOrderAndText) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {R"( { "z" : 1 , "a" : [ 1.50 , 1e3 , -0.0 , 2E-7 ] } )",
       R"({"z":1,"a":[1.50,1e3,-0.0,2E-7]})"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {R"("\u00e9\/\u0001\n\"\\")", "\"é/\\u0001\\n\\\"\\\\\""},
      {R"({"a":{"b":[[],{}]},"c":null,"d":true,"e":false})",
       R"({"a":{"b":[[],{}]},"c":null,"d":true,"e":false})"},
      {"\t[\n]\r\n", "[]"},
  };
  for (const auto& c : cases) {
    auto got = compact_json(c.in);
    ASSERT_TRUE(got) << c.in;
    EXPECT_EQ(got->text, c.out) << c.in;
  }
}

TEST(CompactJson, RefusesWhatIsNotOneJsonValue) {
  for (std::string bad : {"", "  ", "{", "{} {}", "[1,]", "nul", "\"\xFF\"", "{\"a\":1}x", "'a'"})
    EXPECT_FALSE(compact_json(bad)) << bad;
}

TEST(CompactJson, SplitsATopLevelArrayIntoItsElements) {
  auto got = compact_json(R"([ {"id":1, "r":[1,2]} , 3 , "x" , [ ] ])");
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->is_array);
  EXPECT_EQ(got->elements, (std::vector<std::string>{R"({"id":1,"r":[1,2]})", "3", "\"x\"", "[]"}));
  EXPECT_FALSE(got->id);
  auto object = compact_json(R"({"a":[1,2]})");
  ASSERT_TRUE(object);
  EXPECT_FALSE(object->is_array);
  EXPECT_TRUE(object->elements.empty());
}

TEST(CompactJson, FindsTheTopLevelIdAndInitialize) {
  struct Case {
    std::string in;
    std::optional<std::string> id;
    bool initialize;
  };
  const std::vector<Case> cases = {
      {R"({"jsonrpc":"2.0","id":1.50,"method":"initialize"})", "1.50", true},
      {R"({"method":"initialize","id":"a\"b"})", R"("a\"b")", true},
      {R"({"id":{"k":[1]},"method":"tools/call"})", R"({"k":[1]})", false},
      {R"({"id":null,"method":"initialize "})", std::nullopt, false},
      {R"({"params":{"id":5,"method":"initialize"}})", std::nullopt, false},
      {R"([{"id":5,"method":"initialize"}])", std::nullopt, false},
      {R"({"method":"\u0069nitialize"})", std::nullopt, true},
      {R"({"method":["initialize"]})", std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto got = compact_json(c.in);
    ASSERT_TRUE(got) << c.in;
    EXPECT_EQ(got->id, c.id) << c.in;
    EXPECT_EQ(got->initialize, c.initialize) << c.in;
  }
}

}  // namespace
}  // namespace vellumar::cli

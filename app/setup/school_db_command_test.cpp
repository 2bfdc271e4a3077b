#include <gtest/gtest.h>

#include "app/setup/test_context.h"

namespace vellumar::app::testing {
namespace {

class SchoolDbCommandTest : public SetupCommandTest {};

TEST_F(SchoolDbCommandTest, StoredValueOrNull) {
  const auto file = data() / "학교 DB" / "정리.json";
  struct Case {
    std::optional<std::string> text;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "null"},
      {"[]", "[]"},
      {"\xEF\xBB\xBF{\"b\": 1, \"a\": [2]}", R"({"b":1,"a":[2]})"},
      {"{\"cut\": [1, 2", "null"},
      {"\"\xFF\"", "null"},
      {"42", "42"},
  };
  for (const auto& c : cases) {
    if (c.text) write(file, *c.text);
    auto reply = call("db_organized");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->dump(), c.reply) << c.text.value_or("(none)");
  }
}

}  // namespace
}  // namespace vellumar::app::testing

/*
 * Checks both functions on a record with text, empty, number and null members, and json_text_at on
 * values that are no object.
 */
#include "core/workspace/json_member.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace vellumar::workspace {
namespace {

TEST(JsonMember, TextOnlyFromObjectsWithATextMember) {
  using json = nlohmann::ordered_json;
  const json record = {{"name", "학교"}, {"empty", ""}, {"count", 3}, {"none", nullptr}};
  EXPECT_EQ(json_text_at(record, "name"), "학교");
  // An empty text still counts as text here, distinct from a missing member.
  EXPECT_EQ(json_text_at(record, "empty"), "");
  for (const char* key : {"count", "none", "missing"}) {
    EXPECT_EQ(json_text_at(record, key), std::nullopt) << key;
    EXPECT_EQ(json_text_or_empty(record, key), "") << key;
  }
  // The array holds "name" as an element, which must not pass for a key.
  for (const json& other : {json(nullptr), json("name"), json::array({"name"})})
    EXPECT_EQ(json_text_at(other, "name"), std::nullopt) << other.dump();
  EXPECT_EQ(json_text_or_empty(record, "name"), "학교");
}

}  // namespace
}  // namespace vellumar::workspace

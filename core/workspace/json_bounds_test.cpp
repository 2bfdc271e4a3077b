/*
 * Exercises the bounds scan, the parsers behind it, the fault messages and the position helper.
 * Texts made by nested sit on both sides of kJsonDepthLimit, which pins the exact level where
 * json_bounds_breach refuses and the position it reports. The ordered parser is held against the
 * library's own reader through dumped text, which shows member order as well as values.
 */
#include "core/workspace/json_bounds.h"

#include <set>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vellumar::workspace {
namespace {

std::string nested(size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

// The scan counts brackets without matching them, so the rows need not be valid JSON. In the
// string row an escaped quotation mark parts the two runs; taken for the end of the string, it
// would make the second run count. The last row reports 0 because the search for a NUL covers the
// whole text before any counting.
TEST(JsonBounds, NestingAndNulBytesAreFoundWhereTheyStand) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<size_t> at;
    bool too_deep = false;
  } cases[] = {
      {"at the limit", nested(kJsonDepthLimit), std::nullopt},
      {"one level more", nested(kJsonDepthLimit + 1), kJsonDepthLimit, true},
      {"objects and arrays alike", std::string(kJsonDepthLimit, '{') + "[", kJsonDepthLimit, true},
      {"brackets in strings do not count",
       "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", std::nullopt},
      {"closers bring the depth down", nested(200) + nested(200), std::nullopt},
      {"a NUL after the value", std::string("{}\0{", 4), 2},
      {"a NUL inside a string", std::string("[\"a\0\"]", 6), 3},
      {"a NUL before a deep run", std::string("\0", 1) + nested(kJsonDepthLimit + 1), 0},
  };
  for (const auto& c : cases) {
    const auto breach = json_bounds_breach(c.text);
    ASSERT_EQ(breach.has_value(), c.at.has_value()) << c.what;
    if (!breach) continue;
    EXPECT_EQ(breach->at, *c.at) << c.what;
    EXPECT_EQ(breach->too_deep, c.too_deep) << c.what;
  }
}

TEST(JsonBounds, BoundedParsesDiscardWhatBreaksThem) {
  const std::string deep = "{\"a\": " + nested(100000) + "}";
  EXPECT_TRUE(parse_json_bounded(deep).is_discarded());
  EXPECT_TRUE(parse_ordered_json_bounded(deep).is_discarded());
  // The reader itself would stop at the NUL and call the rest of the text its end.
  const std::string nul_then_garbage("{\"a\": 1}\0garbage", 16);
  ASSERT_FALSE(nlohmann::json::parse(nul_then_garbage, nullptr, false).is_discarded());
  EXPECT_TRUE(parse_json_bounded(nul_then_garbage).is_discarded());
  EXPECT_TRUE(parse_ordered_json_bounded(nul_then_garbage).is_discarded());

  // The object itself is level 1, so one array level less than the limit just fits. Only the
  // ordered parser keeps "b" first; the plain one sorts its keys.
  const std::string fine = "{\"b\": 1, \"a\": " + nested(kJsonDepthLimit - 1) + "}";
  EXPECT_EQ(parse_json_bounded(fine)["b"], 1);
  EXPECT_EQ(parse_ordered_json_bounded(fine).begin().key(), "b");
  EXPECT_TRUE(parse_json_bounded("{\"a\": tru}").is_discarded());
}

TEST(JsonBounds, FaultsNameTheBoundOrTheReadersReason) {
  EXPECT_EQ(json_fault("{\n  \"a\": " + nested(kJsonDepthLimit + 5) + "}"),
            "2 째 줄 263 째 칸: 256 겹보다 깊이 겹쳐 있음");
  EXPECT_EQ(json_fault(std::string("{}\n\0", 4)), "2 째 줄 1 째 칸: NUL 바이트");
  EXPECT_NE(json_fault("{\"a\": tru}").find("line 1, column 10"), std::string::npos);
  EXPECT_EQ(json_fault("{}"), "syntax error");
  EXPECT_FALSE(json_reader_fault("[1, 2]"));
  const auto reader = json_reader_fault("[1,\n x]");
  ASSERT_TRUE(reader);
  // The count includes the byte that stopped the reader: the "x" has index 5 and is reported as 6.
  EXPECT_EQ(reader->byte, 6u);
}

TEST(TextPlace, CountsLinesAndBytes) {
  EXPECT_EQ(text_place("abc", 0).column, 1u);
  EXPECT_EQ(text_place("ab\ncd", 4).line, 2u);
  EXPECT_EQ(text_place("ab\ncd", 4).column, 2u);
  EXPECT_EQ(text_place("한\nx", 4).column, 1u);
  // The Korean letter takes three bytes in UTF-8, so the "x" after it stands in column 4.
  EXPECT_EQ(text_place("한x", 3).column, 4u);
}

}  // namespace
}  // namespace vellumar::workspace

namespace vellumar::workspace {
namespace {

// The one-pass reader gives what the library's own reader gives, members named twice included
// (first place, last value), also in objects large enough to be read through their key index.
TEST(JsonBounds, OrderedReadAgreesWithTheLibrarysReader) {
  std::string wide = "{";
  // Rounds 30 to 39 name k0 to k9 again, when the object is long past the eight members from which
  // OrderedBuilder uses its index. So k0 must stay first and end with the value 30.
  for (int i = 0; i < 40; ++i) wide += fmt::format("\"k{}\": {}, ", i % 30, i);
  wide += "\"end\": {\"a\": [1, {\"b\": 2, \"b\": 3}], \"a\": null}}";
  const std::string texts[] = {
      R"({"z": 1, "a": {"y": [true, null, 2.5, "s"], "x": {}}, "m": []})",
      R"({"a": 1, "b": 2, "a": 3})",
      R"([{"k": 1, "k": {"n": [1, 2]}}, -7, 18446744073709551615])",
      wide,
      "\"bare\"",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const auto ours = parse_ordered_json_bounded(text);
    ASSERT_FALSE(ours.is_discarded());
    EXPECT_EQ(ours.dump(), nlohmann::ordered_json::parse(text).dump());
  }
  EXPECT_TRUE(parse_ordered_json_bounded("{\"a\": 1,}").is_discarded());
  // The bounds scan treats both kinds of closer alike, so this mismatch passes it and is refused
  // by the parser.
  EXPECT_TRUE(parse_ordered_json_bounded("{\"a\": [1, 2}").is_discarded());
}

TEST(JsonBounds, RepeatsAreNotedByTheirTopLevelKey) {
  std::set<std::string> repeated;
  // A repeat is noted only in the top-level object or in an object that is directly a top-level
  // value. The repeats under "q" and "r" lie one level deeper and go unnoted.
  const auto doc = parse_ordered_json_noting_repeats(
      R"({"p": {"n": 1, "n": 2}, "q": {"deep": {"x": 1, "x": 2}}, "r": [{"y": 1, "y": 2}], "t": 1, "t": 2})",
      &repeated);
  ASSERT_FALSE(doc.is_discarded());
  EXPECT_EQ(repeated, (std::set<std::string>{"p", "t"}));
  EXPECT_EQ(doc["p"]["n"], 2);
}

// A hostile file of 100,000 members reads whole, in its order; the read is one pass (see the
// settings benchmark for its time).
TEST(JsonBounds, AHundredThousandMembersReadInOrder) {
  constexpr int kMembers = 100000;
  std::string text = "{";
  for (int i = 0; i < kMembers; ++i) text += fmt::format("\"key{}\": {},", i, i);
  text += "\"key7\": \"again\"}";
  std::set<std::string> repeated;
  const auto doc = parse_ordered_json_noting_repeats(text, &repeated);
  ASSERT_EQ(doc.size(), std::size_t{kMembers});
  int i = 0;
  for (const auto& [key, value] : doc.items()) {
    ASSERT_EQ(key, fmt::format("key{}", i));
    // The repeated key7 keeps its place but now holds text, so only its value is left out of the
    // comparison.
    if (i != 7) {
      ASSERT_EQ(value, i);
    }
    ++i;
  }
  EXPECT_EQ(doc["key7"], "again");
  EXPECT_EQ(repeated, std::set<std::string>{"key7"});
}

}  // namespace
}  // namespace vellumar::workspace

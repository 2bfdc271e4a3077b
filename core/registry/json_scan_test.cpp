/*
 * Checks the single-pass JSON scan against the longer route it stands in for: blank the comments,
 * then hand the text to the JSON reader or the span reader. A table of hand-picked texts and a run
 * of random splices compare plain acceptance, and a third test compares the noted offsets. The
 * rest pin fault positions and the server map read back from those offsets. No state passes
 * between tests; each scan is paired with the very text it came from, since its result holds
 * offsets into that text.
 */
#include "core/registry/json_scan.h"

#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/workspace/json_bounds.h"

namespace vellumar::registry {
namespace {

using workspace::kJsonDepthLimit;

// What the pass must agree with: the comments blanked, then the JSON reader, within the bounds.
bool reader_reads(std::string_view text) {
  // Blanking has to come first: brackets inside a comment would otherwise count towards the depth
  // limit, and the strict reader would refuse the comment itself.
  const std::string blanked = blank_json_comments(text);
  return workspace::json_within_bounds(blanked) &&
         nlohmann::json::accept(workspace::mend_lone_surrogates(blanked));
}

TEST(JsonScan, ReadsExactlyWhatTheReaderReads) {
  // Texts holding a NUL carry an explicit length, because a string built from a bare literal would
  // end at that byte. The long numbers probe the range check: 0.01e310 has its first nonzero digit
  // at 310 - 2 = 308, so the exact conversion decides, while 700 zeros before 1e1000 give 1000 -
  // 701 = 299, which passes without one.
  const std::string cases[] = {
      "{}", " {\"a\": 1} ", "[1, 2]", "\"s\"", "12", "null", "", " ", "{", "}", "{}}", "{} {}",
      // comments and trailing commas, wherever white space may stand
      "/* a */ {/* b */ \"k\" /* c */ : /* d */ 1 /* e */ , /* f */ } // g",
      "{\"a\": [1, 2, ], }", "[,]", "{,}", "[1,,]", "[,1]", "{\"a\":1,,}", "{\"a\": ,}",
      "{} ,", "[1, // c\n]", "[1, /* c */ ]", "[1,\f]", "[1 /* unclosed", "{} /* unclosed",
      "{\"a\": 1}\n// last", "{\"a\": 1 /* x */ 2}", "[1/**/2]", "tr/**/ue", "[1,/]", "{\"a\"//c\n:1}",
      // white space the reader does not take
      "{\f}", "\f{}", "{}\v", "\xC2\xA0{}", "{\"a\":\x01}",
      // literals and numbers
      "[true, false, null]", "[tru]", "[nul]", "[truex]", "[-]", "[01]", "[-0]", "[1.]", "[.5]",
      "[1e]", "[1e+]", "[1E-5]", "[+1]", "[1.5e3]", "[-0.0e-0]",
      "[1e308]", "[1.7976931348623157e308]", "[1.7976931348623159e308]", "[1.8e308]",
      "[-1.8e308]", "[1e309]", "[0.0e999]", "[0.000e400]", "[0.01e310]", "[1e-400]",
      "[" + std::string(309, '9') + "]", "[" + std::string(308, '9') + "]",
      "[123456789012345678901234567890]", "[18446744073709551616]", "[-9223372036854775809]",
      "[1" + std::string(1000, '0') + "e-700]", "[0." + std::string(700, '0') + "1e1000]",
      // strings
      "[\"\\n\\t\\\\\\/\\\"\\b\\f\\r\"]", "[\"\\x\"]", "[\"\\u00e9\"]", "[\"\\u00\"]",
      "[\"\\ud83d\\ude00\"]", "[\"\\ud83d\"]", "[\"\\ud83dx\"]", "[\"\\ud83d\\u0041\"]",
      "[\"\\ude00\"]", "[\"한글\"]", "[\"\xFF\"]", "[\"\xED\xA0\x80\"]", "[\"\xC3\"]",
      "[\"tab\there\"]", "[\"unclosed", "\"a\\\"", "{\"k\\u0041\": 1}",
      // byte-order marks: the reader skips one at the very start
      "\xEF\xBB\xBF{}", "\xEF\xBB\xBF\xEF\xBB\xBF{}", " \xEF\xBB\xBF{}", "\xEF\xBB{}",
      // bounds
      std::string("{}\0", 3), std::string("{\"a\": 1}\0garbage", 16), std::string("[\0]", 3),
      std::string(kJsonDepthLimit, '[') + std::string(kJsonDepthLimit, ']'),
      std::string(kJsonDepthLimit + 1, '[') + std::string(kJsonDepthLimit + 1, ']'),
      "/* [[[[ */" + std::string(kJsonDepthLimit, '[') + std::string(kJsonDepthLimit, ']'),
  };
  for (const std::string& text : cases) {
    // Only acceptance is compared here, not where a refused text fails. The message is cut to 80
    // bytes because some cases run to hundreds of characters.
    EXPECT_EQ(json_scan(text).has_value(), reader_reads(text))
        << ::testing::PrintToString(text.substr(0, 80));
  }
}

// Texts made by cutting and splicing the pieces of configuration files: the pass and the reader
// must never disagree.
TEST(JsonScan, AgreesWithTheReaderOnManyMixedTexts) {
  const std::string pieces[] = {
      "{", "}", "[", "]", ",", ":", "\"", "\\", "//", "/*", "*/", "\n", "\r\n", " ", "\t", "\f",
      "\"mcpServers\"", "\"x\"", "{}", "[]", "null", "true", "tru", "1", "-", "0", "1.5",
      "1e400", "1e-400", "\\u00e9", "\\ud800", "\\udc00", "한", "\xFF", "\x01", "/", "e", ".",
  };
  const std::string seeds[] = {
      "{}", "{\"a\": 1}", "[1, {\"a\": [ ]}]", "\"s\"",
      "{\"mcpServers\": {\"x\": {\"command\": \"c\", \"args\": [1, 2.5e3, true]}}, // c\n \"b\": [1,],}",
  };
  // A constant seed makes every run produce the same texts, so a failing round can be repeated.
  std::mt19937 random(20240611);
  for (int round = 0; round < 40000; ++round) {
    std::string text = seeds[random() % std::size(seeds)];
    for (int k = 1 + random() % 4; k > 0; --k) {
      // The position may equal the size: erasing there removes nothing and inserting appends.
      // Edits work on bytes, so a cut can also split a multibyte character.
      const size_t at = random() % (text.size() + 1);
      if (random() % 3 == 0 && !text.empty()) {
        text.erase(at, 1 + random() % 3);
      } else {
        text.insert(at, pieces[random() % std::size(pieces)]);
      }
    }
    ASSERT_EQ(json_scan(text).has_value(), reader_reads(text))
        << ::testing::PrintToString(text);
  }
}

TEST(JsonScan, NotesTheSameSpansAsTheSpanReader) {
  // In the third text the index of the first non-object "mcpServers" is 0 and that of the noted
  // map is 1; the later map is ignored. The escaped key must match once decoded, and the nested
  // one must not be noted.
  const std::string texts[] = {
      "{}",
      "{\n  \"a\": 1,\n  \"mcpServers\": {\n    \"x\": {\"command\": \"c\"}, /* note\n more */\n"
      "    \"y\": [1, {\"z\": 2}]\n  },\n  \"b\": \"\\u0041\"\n}\n",
      "{\"mcpServers\": 1, \"mcpServers\": {\"a\": {}}, \"mcpServers\": {\"b\": {}}}",
      "{\"mcp\\u0053ervers\": {\"k\\\"ey\": 1,}, // trailing\n}",
      "{\"a\": {\"mcpServers\": {\"deep\": 1}}}",
      // A second byte-order mark, left after the file's own was taken off.
      "\xEF\xBB\xBF{\r  // note\r\n \"mcpServers\": {\"a\": 1}\r\n}\r\n",
  };
  for (const std::string& text : texts) {
    auto scan = json_scan(text);
    ASSERT_TRUE(scan) << text;
    // Offsets from the blanked text are compared with offsets from the raw one, which works only
    // while blanking leaves every byte in its place.
    const std::string blanked = blank_json_comments(text);
    auto spans = json_find_servers(blanked);
    ASSERT_TRUE(spans) << text;
    EXPECT_EQ(scan->view.top.members, spans->top.members) << text;
    EXPECT_EQ(scan->view.top.open, spans->top.open) << text;
    EXPECT_EQ(scan->view.top.end, spans->top.end) << text;
    EXPECT_EQ(scan->view.servers_index, spans->servers_index) << text;
    EXPECT_EQ(scan->view.non_object_index, spans->non_object_index) << text;
    // Must stop the test on a mismatch, as the block below dereferences both sides after testing
    // just one.
    ASSERT_EQ(scan->view.servers.has_value(), spans->servers.has_value()) << text;
    if (scan->view.servers) {
      EXPECT_EQ(scan->view.servers->members, spans->servers->members) << text;
      EXPECT_EQ(scan->view.servers->end, spans->servers->end) << text;
    }
    // The flag decides whether json_value_at blanks a span before parsing, so it must be set
    // exactly when blanking changes something.
    EXPECT_EQ(scan->blanks, blanked != text) << text;
  }
}

TEST(JsonScan, FailuresNameWhereTheReaderStops) {
  struct Case {
    std::string text;
    std::string reason;
  } cases[] = {
      {"{\n  \"a\": x\n}", "2 째 줄 8 째 칸"},
      {"/* a\n b */ {\"a\": }", "2 째 줄 13 째 칸"},
      // The reader would take the NUL for the end of the text; the pass names it.
      {std::string("{\"a\": 1}\n\0garbage", 17), "2 째 줄 1 째 칸"},
      {"{\"a\":\n" + std::string(300, '['), "2 째 줄 256 째 칸"},
  };
  for (const auto& c : cases) {
    auto read = read_json_config(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), JsonFailure::because(c.reason)) << c.text;
  }
  // This text scans without a fault; only the check on the top level refuses it.
  EXPECT_EQ(read_json_config("[1]").error(), JsonFailure::not_an_object());
}

// A repeated name keeps its first place but takes its last value, so b stays ahead of a. A final
// "mcpServers" that is null gives null, with no falling back to an earlier map.
TEST(JsonConfigServers, TheLastServerMapWithEveryMemberInOrder) {
  struct Case {
    std::string text;
    std::string servers;  // compact, or "null"
  } cases[] = {
      {"{\"mcpServers\": {\"b\": {\"x\": 1}, \"a\": 2, \"b\": 3}}", "{\"b\":3,\"a\":2}"},
      {"{\"mcpServers\": {\"a\": 1}, \"mcpServers\": {\"b\": 2}}", "{\"b\":2}"},
      {"{\"mcpServers\": {\"a\": 1}, \"mcpServers\": null}", "null"},
      {"{\"other\": 1}", "null"},
      {"{\"mcpServers\": { // c\n \"a\": [1, /* d */ 2,], }}", "{\"a\":[1,2]}"},
  };
  for (const auto& c : cases) {
    auto read = read_json_config(c.text);
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(json_config_servers(c.text, *read).dump(), c.servers) << c.text;
  }
  // Thousands of members: each name is looked up once, not against every member before it.
  std::string many = "{\"mcpServers\": {";
  // Names wrap at 150000, so values 150000 to 199999 overwrite s0 to s49999: the first member ends
  // as 150000 and the last, s149999, keeps 149999. Each entry ends in a comma, leaving a trailing
  // one before the brace.
  for (int i = 0; i < 200000; ++i) many += "\"s" + std::to_string(i % 150000) + "\": " + std::to_string(i) + ",";
  many += "}}";
  auto read = read_json_config(many);
  ASSERT_TRUE(read);
  const Json servers = json_config_servers(many, *read);
  EXPECT_EQ(servers.size(), 150000u);
  EXPECT_EQ(servers.begin().value(), 150000);
  EXPECT_EQ(servers.back(), 149999);
}

}  // namespace
}  // namespace vellumar::registry

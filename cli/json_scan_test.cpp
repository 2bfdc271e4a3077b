#include "cli/json_scan.h"

#include <gtest/gtest.h>

#include "cli/compact_json.h"
#include "cli/relay_forward.h"

namespace vellumar::cli {
namespace {

// Every row is also held against the full reader: the scan accepts exactly what it accepts, a
// text the scan calls compact is what the reader writes again, and the request facts agree.
TEST(JsonScan, AgreesWithTheFullReader) {
  struct Case {
    std::string text;
    bool json;
    bool compact;
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"a":[1,2.5e-3,true,null]}})", true, true},
      {R"([{"id":1},{"id":"두"},3,"x",[],{}])", true, true},
      {R"({"id": 7})", true, false},
      {"{\"id\":7}\n", true, true},  // white space around the value is not between tokens
      {R"({"a":"\"\\\b\f\n\r\t"})", true, true},
      {R"({"a":"\/"})", true, false},
      {R"({"a":"\u0041"})", true, false},
      {R"({"a":"\ud83d\ude00"})", true, false},
      {R"({"a":"\ud83d"})", false, false},
      {R"({"a":"\ude00x"})", false, false},
      {R"({"a":"\x"})", false, false},
      {"{\"a\":\"tab\there\"}", false, false},
      {R"({"a":-0})", true, false},
      {R"({"a":-0.0,"b":0,"c":-1,"d":18446744073709551616,"e":1E+2})", true, true},
      {R"({"a":01})", false, false},
      {R"({"a":1e400})", false, false},  // past a double's range: the reader refuses it
      {R"({"a":-1e-400,"b":123456789012345678901234567890})", true, true},
      {"[" + std::string(400, '9') + "]", false, false},
      {R"({"a":1.})", false, false},
      {R"({"a":.5})", false, false},
      {R"({"a":-})", false, false},
      {R"({"a":1}x)", false, false},
      {R"({"a":1,})", false, false},
      {R"([1,,2])", false, false},
      {R"({"a" 1})", false, false},
      {R"({1:2})", false, false},
      {"", false, false},
      {"   ", false, false},
      {"tru", false, false},
      {"\xEF\xBB\xBF{}", true, false},
      {std::string("{\"id\":1} \0 x", 12), true, false},  // the reader stops at a NUL byte
      {R"("학교 급식")", true, true},
      {"[[[[[[[[[[]]]]]]]]]]", true, true},
      {"[[[[[[[[[[]]]]]]]]]", false, false},
      {std::string(R"({"a":")") + std::string(100000, 'x') + "가\\\"\"}", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    auto scan = json_scan(c.text);
    auto full = compact_json(c.text);
    EXPECT_EQ(scan.has_value(), c.json);
    EXPECT_EQ(full.has_value(), c.json);
    if (!scan || !full) continue;
    EXPECT_EQ(scan->compact, c.compact);
    EXPECT_EQ(scan->is_array, full->is_array);
    if (scan->compact) {
      std::string_view trimmed = c.text;
      while (trimmed.ends_with('\n')) trimmed.remove_suffix(1);
      EXPECT_EQ(trimmed, full->text);
      EXPECT_EQ(std::vector<std::string>(scan->elements.begin(), scan->elements.end()), full->elements);
    }
    const LineFacts facts = line_facts(c.text);
    EXPECT_EQ(facts.id, full->id);
    EXPECT_EQ(facts.initialize, full->initialize);
  }
}

TEST(JsonScan, RequestFacts) {
  struct Case {
    std::string line;
    std::optional<std::string> id;
    bool initialize;
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})", "0", true},
      {R"({"jsonrpc": "2.0", "id": "a b", "method": "initialize"})", R"("a b")", true},
      {R"({"id":{"n": 1},"method":"tools/list"})", R"({"n":1})", false},
      {R"({"id":null,"method":"initialize"})", std::nullopt, true},
      {R"({"id":1,"id":2})", "2", false},
      {R"({"params":{"id":5,"method":"initialize"}})", std::nullopt, false},
      {R"({"\u0069d":9,"method":"\u0069nitialize"})", "9", true},
      {R"([{"id":1,"method":"initialize"}])", std::nullopt, false},
      {R"({"id":3,"method":"initialize")", std::nullopt, false},
      {"not json", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const LineFacts facts = line_facts(c.line);
    EXPECT_EQ(facts.id, c.id);
    EXPECT_EQ(facts.initialize, c.initialize);
  }
}

}  // namespace
}  // namespace vellumar::cli

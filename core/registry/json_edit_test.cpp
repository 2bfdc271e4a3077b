/*
 * Pins down the JSON edits byte by byte. Tables of input and expected text are run through
 * write_json_text and remove_json_member, and each successful table result is parsed again, so a
 * row must both match exactly and still be readable. One failure table serves both functions and
 * compares the Korean error text with its byte position, so a change of wording or of counting
 * shows up here. The remaining tests go below the edits, to the nesting limit of the span reader,
 * the layout taken from a text and the writing of a single value.
 */
#include "core/registry/json_edit.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/workspace/json_bounds.h"

namespace vellumar::registry {
namespace {

// The three bytes of the UTF-8 byte-order mark. The read-back steps below skip exactly 3 bytes
// when a result starts with it, so the two have to agree.
const std::string kBomText = "\xEF\xBB\xBF";

// One row for setting "x" under "mcpServers". `what` appears only in failure messages, and
// `expected` is the whole file after the edit, not just the new part.
struct SetCase {
  const char* what;
  std::string input;
  std::string expected;
};

TEST(WriteJsonText, SetsServerKeepingEveryOtherByte) {
  // A braced list holding one pair whose first part is a string becomes a JSON object here,
  // {"command":"c"}, not an array.
  const Json value = {{"command", "c"}};
  // The result for texts with nothing in them. It uses the default layout of two spaces and "\n"
  // even for the blank row that contains a tab and "\r\n", since layout is not taken from white
  // space alone.
  const std::string pretty_new =
      "{\n  \"mcpServers\": {\n    \"x\": {\n      \"command\": \"c\"\n    }\n  }\n}\n";
  const SetCase cases[] = {
      {"empty object without line feed", "{}", "{\"mcpServers\":{\"x\":{\"command\":\"c\"}}}"},
      {"tiny text with a comment", "{/*c*/}", "{\"mcpServers\":{\"x\":{\"command\":\"c\"}}}"},
      {"empty file", "", pretty_new},
      {"white space only", "  \r\n\t\n", pretty_new},
      {"byte-order mark only", kBomText, kBomText + pretty_new},
      {"two byte-order marks", kBomText + kBomText + "{}",
       kBomText + kBomText + "{\"mcpServers\":{\"x\":{\"command\":\"c\"}}}"},
      {"bom, crlf and four spaces",
       kBomText + "{\r\n    \"mcpServers\": {\r\n        \"a\": {\r\n            \"command\": \"a\"\r\n"
                  "        }\r\n    }\r\n}\r\n",
       kBomText + "{\r\n    \"mcpServers\": {\r\n        \"a\": {\r\n            \"command\": \"a\"\r\n"
                  "        },\r\n        \"x\": {\r\n            \"command\": \"c\"\r\n        }\r\n"
                  "    }\r\n}\r\n"},
      {"tabs", "{\n\t\"mcpServers\": {\n\t\t\"a\": 1\n\t}\n}",
       "{\n\t\"mcpServers\": {\n\t\t\"a\": 1,\n\t\t\"x\": {\n\t\t\t\"command\": \"c\"\n\t\t}\n\t}\n}"},
      {"tabs and crlf", "{\r\n\t\"mcpServers\": {\r\n\t\t\"a\": 1\r\n\t}\r\n}\r\n",
       "{\r\n\t\"mcpServers\": {\r\n\t\t\"a\": 1,\r\n\t\t\"x\": {\r\n\t\t\t\"command\": \"c\"\r\n"
       "\t\t}\r\n\t}\r\n}\r\n"},
      {"trailing comma after the last server", "{\n  \"mcpServers\": {\n    \"a\": 1,\n  }\n}",
       "{\n  \"mcpServers\": {\n    \"a\": 1,\n    \"x\": {\n      \"command\": \"c\"\n    },\n  }\n}"},
      {"line comment after the last member", "{\n  \"mcpServers\": {\n    \"a\": 1 // note\n  }\n}",
       "{\n  \"mcpServers\": {\n    \"a\": 1,\n    \"x\": {\n      \"command\": \"c\"\n    } // note\n"
       "  }\n}"},
      {"inline member replaced in place", "{\"mcpServers\": {\"x\": {\"command\": \"a\"}, \"y\": 1}}",
       "{\"mcpServers\": {\"x\": {\"command\":\"c\"}, \"y\": 1}}"},
      {"inline members, spaced", "{\"mcpServers\": {\"a\": 1, \"b\": 2}}",
       "{\"mcpServers\": {\"a\": 1, \"b\": 2, \"x\": {\"command\":\"c\"}}}"},
      {"inline members, compact", "{\"mcpServers\":{\"a\":1}}",
       "{\"mcpServers\":{\"a\":1,\"x\":{\"command\":\"c\"}}}"},
      {"no server map yet", "{\n  \"a\": 1\n}",
       "{\n  \"a\": 1,\n  \"mcpServers\": {\n    \"x\": {\n      \"command\": \"c\"\n    }\n  }\n}"},
      {"server map that is not an object", "{\n  \"mcpServers\": null\n}",
       "{\n  \"mcpServers\": {\n    \"x\": {\n      \"command\": \"c\"\n    }\n  }\n}"},
      {"empty server map", "{\n  \"mcpServers\": {}\n}",
       "{\n  \"mcpServers\": {\n    \"x\": {\n      \"command\": \"c\"\n    }\n  }\n}"},
      {"server map holding only a comment", "{\n  \"mcpServers\": { /* none */ }\n}",
       "{\n  \"mcpServers\": {\n    \"x\": {\n      \"command\": \"c\"\n    }\n  }\n}"},
      {"empty server map, crlf", "{\r\n  \"mcpServers\": {\r\n  }\r\n}",
       "{\r\n  \"mcpServers\": {\r\n    \"x\": {\r\n      \"command\": \"c\"\r\n    }\r\n  }\r\n}"},
      {"own-line value replaced at its indentation",
       "{\n  \"mcpServers\": {\n    \"x\": {\n      \"command\": \"old\", \"args\": []\n    } // mine\n"
       "  }\n}",
       "{\n  \"mcpServers\": {\n    \"x\": {\n      \"command\": \"c\"\n    } // mine\n  }\n}"},
      {"name twice: the later one goes, exactly one remains",
       "{\n  \"mcpServers\": {\n    \"x\": 1,\n    \"y\": 2,\n    \"x\": 3\n  }\n}",
       "{\n  \"mcpServers\": {\n    \"x\": {\n      \"command\": \"c\"\n    },\n    \"y\": 2\n  }\n}"},
      {"block comment over lines after the last member",
       "{\n  \"mcpServers\": {\n    \"a\": 1 /* x\n y */\n  }\n}",
       "{\n  \"mcpServers\": {\n    \"a\": 1,\n    \"x\": {\n      \"command\": \"c\"\n    } /* x\n y */\n"
       "  }\n}"},
      {"block comments around the top level and the server map's key",
       "/* a\n */ {\n  /* b */ \"mcpServers\" /* c\n */ : /* d */ {\n    \"a\": 1\n  } /* e */\n} /* f\n */",
       "/* a\n */ {\n  /* b */ \"mcpServers\" /* c\n */ : /* d */ {\n    \"a\": 1,\n    \"x\": {\n"
       "      \"command\": \"c\"\n    }\n  } /* e */\n} /* f\n */"},
      {"member replaced between block comments",
       "{\"mcpServers\": {\"x\": /* old\n */ {\"command\": \"a\"} /* kept */, \"y\": 1}}",
       "{\"mcpServers\": {\"x\": /* old\n */ {\"command\":\"c\"} /* kept */, \"y\": 1}}"},
      {"block comment after the comma before the new place",
       "{\n  \"mcpServers\": {\n    \"a\": 1, /* note\n more */\n  }\n}",
       "{\n  \"mcpServers\": {\n    \"a\": 1,\n    \"x\": {\n      \"command\": \"c\"\n    }, /* note\n more */\n"
       "  }\n}"},
      {"name twice, a block comment holding an address between: the later one goes",
       "{\"mcpServers\": {\"x\": {\"command\": \"N\"} /* docs: https://example.org/mine */,\n"
       "\"x\": {\"command\": \"N\"} /* our tool\n for hwpx files */\n}}",
       "{\"mcpServers\": {\"x\": {\"command\":\"c\"} /* docs: https://example.org/mine */ /* our tool\n"
       " for hwpx files */\n}}"},
      {"empty server map on an indented line", "{\n    \"mcpServers\": {}\n}",
       "{\n    \"mcpServers\": {\n        \"x\": {\n            \"command\": \"c\"\n        }\n"
       "    }\n}"},
  };
  // The read-back takes off one byte-order mark only. In the row with two marks parse_json_text
  // therefore still receives a text that begins with one.
  for (const auto& c : cases) {
    auto out = write_json_text(c.input, "mcpServers", "x", value);
    // Has to be an assertion that stops the test, because the next lines dereference the result. A
    // failing row therefore also hides the rows after it.
    ASSERT_TRUE(out) << c.what << ": " << json_error_text(out.error());
    EXPECT_EQ(*out, c.expected) << c.what;
    // Whatever was written must be what an agent reads back.
    auto back = parse_json_text(std::string_view(*out).substr(out->starts_with(kBomText) ? 3 : 0));
    ASSERT_TRUE(back) << c.what;
    // Indexing a missing key of a non-const value adds a null instead of throwing, so a lost entry
    // is reported as an inequality with the row's name.
    EXPECT_EQ((*back)["mcpServers"]["x"], value) << c.what;
  }
}

TEST(WriteJsonText, WritesNonAsciiUnescapedAndControlsEscaped) {
  const Json value = {{"command", "한글\t\"q\"\x01"}};
  auto out = write_json_text("{}", "mcpServers", "x", value);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "{\"mcpServers\":{\"x\":{\"command\":\"한글\\t\\\"q\\\"\\u0001\"}}}");
}

// The first key is not tied to the server map. Json("1") is a string and not a number, so it must
// come out in quotes, on a line of its own with the four spaces that "A" has.
TEST(WriteJsonText, SetsAnEnvironmentVariable) {
  auto out = write_json_text("{\n  \"env\": {\n    \"A\": \"0\"\n  }\n}\n", "env", "B", Json("1"));
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "{\n  \"env\": {\n    \"A\": \"0\",\n    \"B\": \"1\"\n  }\n}\n");
}

// One row of a text that must be turned down, with both the kind of failure and the message shown
// for it.
struct FailCase {
  const char* what;
  std::string input;
  JsonFailure::Kind kind;
  std::string message;  // json_error_text; a trailing '*' matches any middle part
};

// An assertion leaves only the function it stands in, so a row that wrongly succeeds ends this
// helper before error() is touched, and the caller's loop goes on with the next row.
void expect_failure(const FailCase& c, const JsonResult<std::string>& out) {
  ASSERT_FALSE(out) << c.what;
  EXPECT_EQ(out.error().kind, c.kind) << c.what;
  const std::string text = json_error_text(out.error());
  // Only the first '*' counts. The part before it must start the message and the part after it
  // must end it, which leaves room for the parser library's own wording in the row with the broken
  // escape.
  const auto star = c.message.find('*');
  if (star == std::string::npos) {
    EXPECT_EQ(text, c.message) << c.what;
  } else {
    EXPECT_TRUE(text.starts_with(c.message.substr(0, star))) << c.what << ": " << text;
    EXPECT_TRUE(text.ends_with(c.message.substr(star + 1))) << c.what << ": " << text;
  }
}

// Positions count bytes from 0 and name the place where reading stopped: in `{"a": }` the brace
// stands at 6, and in the unclosed `{"a` the position is 3, the end of the text. A broken escape
// is reported at the opening quote of its string, here 1. The row with the NUL byte passes the
// length 10 explicitly, because a string built from the bare literal would end at the NUL and be a
// valid object. Both rows with a repeated map hold "x" in the second one, so that a removal has
// something to refuse.
const FailCase kFailures[] = {
    {"top level is an array", " [1]", JsonFailure::Kind::not_object, "맨 바깥이 { } 가 아닙니다"},
    {"missing value", "{\"a\": }", JsonFailure::Kind::reason,
     "JSON 을 읽지 못했습니다(값이 없음, 6 바이트째)"},
    {"unclosed string", "{\"a", JsonFailure::Kind::reason,
     "JSON 을 읽지 못했습니다(문자열이 닫히지 않음, 3 바이트째)"},
    {"broken escape in a key", "{\"a\\x\": 1}", JsonFailure::Kind::reason,
     "JSON 을 읽지 못했습니다([json.exception.parse_error*, 1 바이트째)"},
    {"missing colon", "{\"a\" 1}", JsonFailure::Kind::reason,
     "JSON 을 읽지 못했습니다(: 가 없음, 5 바이트째)"},
    {"bare key", "{a: 1}", JsonFailure::Kind::reason,
     "JSON 을 읽지 못했습니다(따옴표가 없음, 1 바이트째)"},
    {"broken object", "{\"a\": 1 \"b\": 2}", JsonFailure::Kind::reason,
     "JSON 을 읽지 못했습니다(객체가 이상함, 8 바이트째)"},
    {"broken array", "{\"a\": [1 2]}", JsonFailure::Kind::reason,
     "JSON 을 읽지 못했습니다(배열이 이상함, 9 바이트째)"},
    {"text ends inside", "{\"a\": [", JsonFailure::Kind::reason,
     "JSON 을 읽지 못했습니다(글이 끝남, 7 바이트째)"},
    {"text after the object", "{\"a\": 1} x", JsonFailure::Kind::reason,
     "JSON 을 읽지 못했습니다(뒤에 글이 더 있음, 9 바이트째)"},
    {"a NUL byte and more after the object", std::string("{\"a\": 1}\0x", 10),
     JsonFailure::Kind::reason, "JSON 을 읽지 못했습니다(뒤에 글이 더 있음, 8 바이트째)"},
    {"server map twice", "{\"mcpServers\": {}, \"mcpServers\": {\"x\": 1}}",
     JsonFailure::Kind::shape,
     "설정 파일을 자리만 고칠 수 없는 꼴입니다(\"mcpServers\" 이(가) 두 번 적힘)"},
    {"server map twice, one not an object", "{\"mcpServers\": 1, \"mcpServers\": {\"x\": 2}}",
     JsonFailure::Kind::shape,
     "설정 파일을 자리만 고칠 수 없는 꼴입니다(\"mcpServers\" 이(가) 두 번 적힘)"},
};

TEST(WriteJsonText, FailsWithReasonOrRefusal) {
  for (const auto& c : kFailures) {
    expect_failure(c, write_json_text(c.input, "mcpServers", "x", Json(1)));
  }
}

// The same table must fail in the same way for a removal, so a row added for writing also has to
// hold "x" wherever its refusal depends on the name being there.
TEST(RemoveJsonMember, FailsWithReasonOrRefusal) {
  for (const auto& c : kFailures) {
    expect_failure(c, remove_json_member(c.input, "x"));
  }
  // Two server maps, but the name in neither: nothing to change, nothing refused.
  const std::string twice = "{\"mcpServers\": {}, \"mcpServers\": {\"y\": 1}}";
  EXPECT_EQ(remove_json_member(twice, "x"), twice);
}

// Like the rows for setting, but with a name for each row, since the place of the member (first,
// middle, last, only) decides what is cut. Where there is nothing to remove, `expected` equals
// `input`.
struct CutCase {
  const char* what;
  std::string input;
  std::string name;
  std::string expected;
};

TEST(RemoveJsonMember, CutsTheFirstMemberOfTheName) {
  // Cutting "b" takes the comma after "a" along with it, while cutting "a" takes its own comma, so
  // what remains has neither a doubled nor a leftover comma.
  const std::string two = "{\n  \"mcpServers\": {\n    \"a\": 1,\n    \"b\": 2\n  }\n}";
  const std::string two_crlf =
      "{\r\n  \"mcpServers\": {\r\n    \"a\": 1,\r\n    \"b\": 2\r\n  }\r\n}\r\n";
  const std::string three_inline = "{\"mcpServers\": {\"a\": 1, \"b\": 2, \"c\": 3}}";
  // A last member may need two cuts. In `"a": 1, // note` followed by `"b": 2 }`, the comma after
  // 1 goes and so does "b", but the line feed between them stays, or the closing brace would
  // become part of the line comment. If the last member had a trailing comma itself, one comma
  // remains. When a first member is cut, a comment within one line after it goes too, whereas a
  // block comment running over several lines is kept. Removing the only member leaves `{}`.
  const CutCase cases[] = {
      {"last of two on own lines", two, "b", "{\n  \"mcpServers\": {\n    \"a\": 1\n  }\n}"},
      {"first of two on own lines", two, "a", "{\n  \"mcpServers\": {\n    \"b\": 2\n  }\n}"},
      {"last of two, crlf", two_crlf, "b", "{\r\n  \"mcpServers\": {\r\n    \"a\": 1\r\n  }\r\n}\r\n"},
      {"first of two, crlf", two_crlf, "a", "{\r\n  \"mcpServers\": {\r\n    \"b\": 2\r\n  }\r\n}\r\n"},
      {"only server", "{\n  \"mcpServers\": {\n    \"a\": 1\n  },\n  \"z\": 0\n}", "a",
       "{\n  \"mcpServers\": {},\n  \"z\": 0\n}"},
      {"inline middle", three_inline, "b", "{\"mcpServers\": {\"a\": 1, \"c\": 3}}"},
      {"inline first", three_inline, "a", "{\"mcpServers\": {\"b\": 2, \"c\": 3}}"},
      {"inline last", three_inline, "c", "{\"mcpServers\": {\"a\": 1, \"b\": 2}}"},
      {"last after a line comment on the line before",
       "{\n  \"mcpServers\": {\n    \"a\": 1, // note\n    \"b\": 2 }\n}", "b",
       "{\n  \"mcpServers\": {\n    \"a\": 1 // note\n }\n}"},
      {"last after a line comment, alone on its line",
       "{\n  \"mcpServers\": {\n    \"a\": 1, // note\n    \"b\": 2\n  }\n}", "b",
       "{\n  \"mcpServers\": {\n    \"a\": 1 // note\n  }\n}"},
      {"last with a trailing comma", "{\n  \"mcpServers\": {\n    \"a\": 1,\n    \"b\": 2,\n  }\n}", "b",
       "{\n  \"mcpServers\": {\n    \"a\": 1,\n  }\n}"},
      {"first, with its line comment", "{\n  \"mcpServers\": {\n    \"a\": 1, // a\n    \"b\": 2\n  }\n}",
       "a", "{\n  \"mcpServers\": {\n    \"b\": 2\n  }\n}"},
      {"last with a comment after it", "{\n  \"mcpServers\": {\n    \"a\": 1,\n    \"b\": 2 // b\n  }\n}",
       "b", "{\n  \"mcpServers\": {\n    \"a\": 1 // b\n  }\n}"},
      {"first, its comma on the next line",
       "{\n  \"mcpServers\": {\n    \"a\": 1\n, // note\n    \"b\": 2 }\n}", "a",
       "{\n  \"mcpServers\": {\n // note\n    \"b\": 2 }\n}"},
      {"inline first, comma after a comment", "{\"mcpServers\": {\"a\": 1 /* c */, \"b\": 2}}", "a",
       "{\"mcpServers\": {\"b\": 2}}"},
      {"first, a block comment over lines after its comma",
       "{\n  \"mcpServers\": {\n    \"a\": {\"command\": \"h\"}, /* note\n more */\n    \"b\": 2\n  }\n}", "a",
       "{\n  \"mcpServers\": {\n    /* note\n more */\n    \"b\": 2\n  }\n}"},
      {"first, a block comment over lines before its comma",
       "{\n  \"mcpServers\": {\n    \"a\": 1 /* x\n y */,\n    \"b\": 2\n  }\n}", "a",
       "{\n  \"mcpServers\": {\n    /* x\n y */\n    \"b\": 2\n  }\n}"},
      {"first, a block comment on the lines between",
       "{\n  \"mcpServers\": {\n    \"a\": 1,\n    /* x\n y */\n    \"b\": 2\n  }\n}", "a",
       "{\n  \"mcpServers\": {\n    /* x\n y */\n    \"b\": 2\n  }\n}"},
      {"first, block comments inside its own span",
       "{\n  \"mcpServers\": {\n    \"a\" /* k */ : /* v\n */ {\"c\": /* in */ 1},\n    \"b\": 2\n  }\n}", "a",
       "{\n  \"mcpServers\": {\n    \"b\": 2\n  }\n}"},
      {"first, a block comment before it on its line",
       "{\n  \"mcpServers\": {\n    /* c */ \"a\": 1,\n    \"b\": 2\n  }\n}", "a",
       "{\n  \"mcpServers\": {\n    /* c */ \n    \"b\": 2\n  }\n}"},
      {"inline first, a block comment over lines after its comma",
       "{\"mcpServers\": {\"a\": 1, /* x\n y */ \"b\": 2}}", "a",
       "{\"mcpServers\": {/* x\n y */ \"b\": 2}}"},
      {"last, a block comment over lines after it",
       "{\n  \"mcpServers\": {\n    \"a\": 1,\n    \"b\": 2 /* x\n y */\n  }\n}", "b",
       "{\n  \"mcpServers\": {\n    \"a\": 1 /* x\n y */\n  }\n}"},
      {"last, a trailing comma and a block comment over lines",
       "{\n  \"mcpServers\": {\n    \"a\": 1,\n    \"b\": 2, /* x\n */\n  }\n}", "b",
       "{\n  \"mcpServers\": {\n    \"a\": 1, /* x\n */\n  }\n}"},
      {"last, after a block comment over lines",
       "{\n  \"mcpServers\": {\n    \"a\": 1, /* x\n y */\n    \"b\": 2\n  }\n}", "b",
       "{\n  \"mcpServers\": {\n    \"a\": 1 /* x\n y */\n  }\n}"},
      // The cut ends where a comment starts: a line feed inside a block comment ends no line, and
      // "//" inside a block comment starts no line comment.
      {"last after a line comment, a block comment over lines after it",
       "{\n  \"mcpServers\": {\n    \"mine\": {\"command\": \"x\"}, // note\n"
       "    \"hwpx\": {\"command\": \"N\", \"args\": [\"H\"]} /* a\n    b */\n  }\n}",
       "hwpx", "{\n  \"mcpServers\": {\n    \"mine\": {\"command\": \"x\"} // note\n /* a\n    b */\n  }\n}"},
      {"last after a block comment holding an address, a block comment over lines after it",
       "{\"mcpServers\": {\"mine\": {\"command\": \"x\"} /* docs: https://example.org/mine */,\n"
       "\"hwpx\": {\"command\": \"N\"} /* our tool\n for hwpx files */\n}}",
       "hwpx",
       "{\"mcpServers\": {\"mine\": {\"command\": \"x\"} /* docs: https://example.org/mine */ /* our tool\n"
       " for hwpx files */\n}}"},
      {"first of two with the same name", "{\"mcpServers\": {\"a\": 1, \"a\": 2}}", "a",
       "{\"mcpServers\": {\"a\": 2}}"},
      {"name absent", two, "zz", two},
      {"no server map", "{\"a\": 1}", "a", "{\"a\": 1}"},
      {"server map not an object", "{\"mcpServers\": [1]}", "a", "{\"mcpServers\": [1]}"},
      {"blank text", " \n", "a", " \n"},
      {"byte-order mark kept", kBomText + "{\"mcpServers\": {\"a\": 1, \"b\": 2}}", "a",
       kBomText + "{\"mcpServers\": {\"b\": 2}}"},
  };
  for (const auto& c : cases) {
    auto out = remove_json_member(c.input, c.name);
    ASSERT_TRUE(out) << c.what << ": " << json_error_text(out.error());
    EXPECT_EQ(*out, c.expected) << c.what;
    // Rows that change nothing pass through here as well, so parse_json_text must also accept the
    // blank text.
    EXPECT_TRUE(parse_json_text(std::string_view(*out).substr(out->starts_with(kBomText) ? 3 : 0)))
        << c.what;
  }
}

// The depth limit must end the reading with an error at a fixed position, however deep the text
// goes on after it.
TEST(JsonSpanReader, NestingStopsAtTheLimitWithoutOverflow) {
  // The opening `{"a": ` takes 6 bytes, so the n-th bracket stands at byte 6 + n - 1. The server
  // map comes after the nested arrays, so finding it shows that the reader got past them.
  const auto nested = [](size_t levels) {
    return "{\"a\": " + std::string(levels, '[') + std::string(levels, ']') + ", \"mcpServers\": {}}";
  };
  // The top-level object is one level of its own.
  auto within = json_find_servers(nested(workspace::kJsonDepthLimit - 1));
  ASSERT_TRUE(within);
  EXPECT_EQ(within->top.members.size(), 2u);
  EXPECT_TRUE(within->servers);
  // The first row is one level too deep, the second far deeper. Both must stop at the same
  // bracket, number kJsonDepthLimit, which gives the position 6 + kJsonDepthLimit - 1 without
  // depending on the length of the text.
  for (size_t levels : {workspace::kJsonDepthLimit, size_t{200000}}) {
    auto deep = json_find_servers(nested(levels));
    ASSERT_FALSE(deep) << levels;
    EXPECT_EQ(json_error_text(deep.error()),
              fmt::format("JSON 을 읽지 못했습니다(너무 깊이 겹침, {} 바이트째)",
                          6 + workspace::kJsonDepthLimit - 1));
  }
  // 100 open arrays and the object around them make 101 levels. This has to stay within the limit
  // for the end of the text, at 6 + 100 = 106, to be reported and not the depth.
  auto open = json_find_servers("{\"a\": " + std::string(100, '['));
  ASSERT_FALSE(open);
  EXPECT_EQ(json_error_text(open.error()), "JSON 을 읽지 못했습니다(글이 끝남, 106 바이트째)");
}

// The unit comes from the indentation of a top-level member. Where there is none to take, because
// the member is inline, has no indentation, follows a comment on its line or does not exist, two
// spaces are used.
TEST(JsonLayoutOf, TakesUnitAndLineEndFromTheText) {
  struct Case {
    std::string text;
    JsonLayout expected;
  } cases[] = {
      {"{\r\n\t\"a\": 1\r\n}", {"\t", "\r\n"}},
      {"{\n    \"a\": 1\n}", {"    ", "\n"}},
      {"{\"a\": 1}", {"  ", "\n"}},
      {"{\n\"a\": 1\n}", {"  ", "\n"}},
      {"{\n  /* c */ \"a\": 1\n}", {"  ", "\n"}},
      {"{}", {"  ", "\n"}},
  };
  for (const auto& c : cases) {
    // The span reader gets the text with its comments blanked, while json_layout gets the
    // original. That works because blanking keeps the length, so the spans fit both texts, and the
    // comment before "a" is still visible to the layout.
    const std::string blanked = blank_json_comments(c.text);
    auto view = json_find_servers(blanked);
    ASSERT_TRUE(view) << c.text;
    EXPECT_EQ(json_layout(c.text, view->top), c.expected) << c.text;
  }
}

TEST(WriteJsonValue, CompactOrSpreadOverLines) {
  const Json v = Json::parse(R"({"a":[1,{"b":null}],"e":{},"f":[]})");
  EXPECT_EQ(write_json_value(v, std::nullopt, {}), R"({"a":[1,{"b":null}],"e":{},"f":[]})");
  // The given indentation is that of the line where the value starts, so the first brace is
  // written without it and the last one with it. Each level adds one unit: "a" has two spaces and
  // one tab, its elements two tabs, "b" three. Empty objects and arrays stay on one line.
  EXPECT_EQ(write_json_value(v, "  ", {"\t", "\r\n"}),
            "{\r\n  \t\"a\": [\r\n  \t\t1,\r\n  \t\t{\r\n  \t\t\t\"b\": null\r\n  \t\t}\r\n"
            "  \t],\r\n  \t\"e\": {},\r\n  \t\"f\": []\r\n  }");
}

}  // namespace
}  // namespace vellumar::registry

#include "app/shell/window_bridge.h"

#include <future>

#include <gtest/gtest.h>

#include "app/shell/no_window.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::app {
namespace {

TEST(BridgeMessage, OnlyWellFormedCallsAreRead) {
  auto m = parse_bridge_message(R"({"id":7,"cmd":"meal_of","args":{"officeCode":"B10"}})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id, 7u);
  EXPECT_EQ(m->name, "meal_of");
  EXPECT_EQ(m->args, (Json{{"officeCode", "B10"}}));
  auto bare = parse_bridge_message(R"({"id":1,"cmd":"about"})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->args, Json::object());
  for (std::string_view bad : {"", "nope", "[]", R"({"cmd":"about"})", R"({"id":-1,"cmd":"about"})",
                               R"({"id":"1","cmd":"about"})", R"({"id":1.5,"cmd":"about"})",
                               R"({"id":1,"cmd":3})"})
    EXPECT_FALSE(parse_bridge_message(bad)) << bad;
}

TEST(BridgeScripts, RepliesAndEventsAreScriptCalls) {
  EXPECT_EQ(reply_script(3, Json{{"a", "한"}}), R"(window.__VELLUMAR__._settle(3, true, {"a":"한"});)");
  EXPECT_EQ(reply_script(4, fail("안 됨 \"x\"")), R"(window.__VELLUMAR__._settle(4, false, "안 됨 \"x\"");)");
  EXPECT_EQ(reply_script(5, Json(nullptr)), "window.__VELLUMAR__._settle(5, true, null);");
  EXPECT_EQ(event_script("setup-step", Json{{"stage", "kit"}}),
            R"(window.__VELLUMAR__._deliver("setup-step", {"stage":"kit"});)");
  EXPECT_EQ(drag_script("drop", {"/가/a b.hwp"}),
            R"(window.__VELLUMAR__._drag({"type":"drop","paths":["/가/a b.hwp"]});)");
  EXPECT_EQ(json_text(Json(std::string("a\xff"))), "\"a\xef\xbf\xbd\"");
  std::string bridge = bridge_script();
  EXPECT_NE(bridge.find("messageHandlers.vellumar"), std::string::npos);
  EXPECT_NE(bridge.find("'__VELLUMAR__'"), std::string::npos);
}

TEST(HandleInvoke, EveryCallGetsOneScript) {
  Runtime runtime;
  Dispatcher d({}, runtime);
  std::vector<std::string> scripts;
  auto send = [&](std::string s) { scripts.push_back(std::move(s)); };
  handle_invoke(d, R"({"id":1,"cmd":"chat_sen"})", std::make_shared<NoWindow>(), send);
  handle_invoke(d, R"({"id":2,"cmd":"school_offices","args":{"x":1}})", std::make_shared<NoWindow>(), send);
  handle_invoke(d, "garbage", std::make_shared<NoWindow>(), send);
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], R"(window.__VELLUMAR__._settle(1, false, "모르는 명령입니다: chat_sen");)");
  EXPECT_TRUE(scripts[1].starts_with(R"(window.__VELLUMAR__._settle(2, true, [["B10","서울특별시교육청"],)"))
      << scripts[1];
}

// The page's JSON.stringify escapes a lone surrogate (an emoji cut in half); such a call was
// dropped and its promise never settled.
TEST(BridgeMessage, LoneSurrogatesAreReadAsReplacementCharacters) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {R"("\ud83d")", R"("\ufffd")"},
      {R"("a\ud83d\ude00b")", R"("a\ud83d\ude00b")"},
      {R"("\ude00\ud83d")", R"("\ufffd\ufffd")"},
      {R"("\\ud83d")", R"("\\ud83d")"},
      {R"("\u0041\n")", R"("\u0041\n")"},
      {R"({"\ud800":1})", R"({"\ufffd":1})"},
      {R"(\ud800)", R"(\ud800)"},
  };
  for (const Case& c : cases) EXPECT_EQ(workspace::mend_lone_surrogates(c.in), c.out) << c.in;
  auto m = parse_bridge_message(R"j({"id":9,"cmd":"chat_send","args":{"message":"(처음: \ud83d)"}})j");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->args["message"], "(처음: \xef\xbf\xbd)");
}

TEST(HandleInvoke, AnUnreadableCallWithItsIdIsRefused) {
  Runtime runtime;
  Dispatcher d({}, runtime);
  std::vector<std::string> scripts;
  auto send = [&](std::string s) { scripts.push_back(std::move(s)); };
  handle_invoke(d, R"({"id":12,"cmd":"about","args":{"x":1e999999}})", std::make_shared<NoWindow>(), send);
  handle_invoke(d, R"({"id":13,"cmd":"about","args":[)", std::make_shared<NoWindow>(), send);
  handle_invoke(d, R"({"cmd":"about","id":14)", std::make_shared<NoWindow>(), send);
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], R"(window.__VELLUMAR__._settle(12, false, "창에서 온 명령을 읽지 못했습니다");)");
  EXPECT_TRUE(scripts[1].starts_with("window.__VELLUMAR__._settle(13, false,")) << scripts[1];
  for (std::string_view bad : {"{\"id\":0,", "{\"id\":,", "{\"id\":7", "{ \"id\":7,"})
    EXPECT_FALSE(bridge_message_id(bad)) << bad;
}

}  // namespace
}  // namespace vellumar::app

#include "app/workspace/board_commands.h"

#include <gtest/gtest.h>

#include "app/workspace/calendar_commands_test_fixture.h"
#include "core/board/academic_todos.h"
#include "core/board/board_file.h"

namespace vellumar::app {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

class BoardCommandsTest : public test::CalendarCommandTest {
 protected:
  Result<Json> apply(const Json& cmd) { return board_apply(Json{{"cmd", cmd}}, ctx); }
  Json board_doc() { return Json::parse(read_file(data() / "board.json")); }
};

TEST_F(BoardCommandsTest, OnlyTheFourWindowActionsPass) {
  for (std::string word : {"need", "log", "brief", "session", "Todo", "reset"}) {
    auto reply = apply({{"cmd", word}, {"text", "x"}, {"session", "s"}});
    ASSERT_FALSE(reply) << word;
    EXPECT_EQ(reply.error(), "화면에서는 할 수 없는 명령입니다: " + word);
  }
  EXPECT_FALSE(fs::exists(data() / "board.json"));
}

TEST_F(BoardCommandsTest, TodosAreAddedMarkedAndDeleted) {
  auto first = apply({{"cmd", "todo"}, {"text", "상담"}, {"date", "2026-03-05"}, {"time", nullptr}});
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(first->is_number_integer());
  auto second = apply({{"cmd", "todo"}, {"text", "회의"}, {"date", "2026-03-06"}, {"time", "9:05"}});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->get<std::int64_t>(), first->get<std::int64_t>() + 1);
  const std::int64_t id = first->get<std::int64_t>();

  EXPECT_EQ(apply({{"cmd", "todoDone"}, {"id", id}}).value(), id);
  EXPECT_FALSE(board_doc()["todos"][0]["doneAt"].is_null());
  EXPECT_EQ(apply({{"cmd", "todoDone"}, {"id", id}, {"done", false}}).value(), id);
  auto reopened = board_doc()["todos"][0];
  EXPECT_TRUE(!reopened.contains("doneAt") || reopened["doneAt"].is_null());

  EXPECT_TRUE(apply({{"cmd", "todoDel"}, {"id", 999}}).value().is_null());
  EXPECT_TRUE(apply({{"cmd", "todoDel"}, {"id", id}}).value().is_null());
  EXPECT_EQ(board_doc()["todos"].size(), 1u);
  EXPECT_EQ(apply({{"cmd", "todoDone"}, {"id", 999}}).error(), "내 일정 #999 이(가) 없습니다.");
  EXPECT_EQ(apply({{"cmd", "todo"}, {"text", "  "}}).error(), "내용을 적어 주세요.");
}

TEST_F(BoardCommandsTest, ResolveMarksANeedHandledByTheTeacher) {
  ASSERT_TRUE(board::apply_board_action(data(), board::Cmd{.cmd = "need", .session = "공문", .text = "결재 확인"}));
  const std::int64_t need = board_doc()["needs"][0]["id"].get<std::int64_t>();
  EXPECT_EQ(apply({{"cmd", "resolve"}, {"id", need}}).value(), need);
  Json doc = board_doc();
  EXPECT_EQ(doc["needs"][0]["doneBy"], "사용자");
  EXPECT_TRUE(doc["needs"][0]["doneAt"].is_string());
  EXPECT_EQ(doc["log"].back()["text"], "처리함 #" + std::to_string(need) + ": 결재 확인");
  EXPECT_EQ(apply({{"cmd", "resolve"}, {"id", 999}}).error(), "확인 필요 #999 이(가) 없습니다.");
}

TEST_F(BoardCommandsTest, ArgumentDecodingRefusesBeforeTheBoardIsRead) {
  const std::string rev_before = read_file(data() / "board.json");
  struct Case {
    Json args;
    std::string message;
  } cases[] = {
      {Json::object(), "명령 board_apply 의 인자 cmd 를 읽지 못했습니다: 값이 없습니다"},
      {{{"cmd", "todo"}},
       "명령 board_apply 의 인자 cmd 를 읽지 못했습니다: 묶음(객체) 이(가) 와야 하는데 글 이(가) 왔습니다"},
      {{{"cmd", {{"text", "x"}}}}, "명령 board_apply 의 인자 cmd 를 읽지 못했습니다: cmd 가 없습니다"},
      {{{"cmd", {{"cmd", "todoDone"}, {"id", 1.5}}}}, "명령 board_apply 의 인자 cmd 를 읽지 못했습니다: id 에는 정수가 와야 합니다"},
      {{{"cmd", {{"cmd", "todoDone"}, {"id", 18446744073709551615ull}}}},
       "명령 board_apply 의 인자 cmd 를 읽지 못했습니다: id 가 너무 큽니다"},
      {{{"cmd", {{"cmd", "todoDone"}, {"id", 1}, {"done", "yes"}}}},
       "명령 board_apply 의 인자 cmd 를 읽지 못했습니다: done 에는 참·거짓이 와야 합니다"},
      {{{"cmd", {{"cmd", "todo"}, {"text", 3}}}}, "명령 board_apply 의 인자 cmd 를 읽지 못했습니다: text 에는 글이 와야 합니다"},
      {{{"cmd", {{"cmd", "todoDel"}}}}, "번호가 없습니다."},
      {{{"cmd", {{"cmd", "resolve"}, {"id", nullptr}}}}, "번호가 없습니다."},
  };
  for (const Case& c : cases) {
    auto reply = board_apply(c.args, ctx);
    ASSERT_FALSE(reply) << c.args.dump();
    EXPECT_EQ(reply.error(), c.message);
  }
  EXPECT_EQ(read_file(data() / "board.json"), rev_before);
  // The extreme ids still decode.
  auto low = decode_board_cmd({{"cmd", "todoDel"}, {"id", std::numeric_limits<std::int64_t>::min()}, {"extra", 1}});
  ASSERT_TRUE(low);
  EXPECT_EQ(low->id, std::numeric_limits<std::int64_t>::min());
}

class BriefPostTest : public BoardCommandsTest {
 protected:
  void with_drive() {
    fs::create_directories(root() / "drive");
    set_env("VELLUMAR_DRIVE", (root() / "drive").string());
  }
};

TEST_F(BriefPostTest, KindsMapToTheirEnglishWordAndTitle) {
  with_drive();
  struct Case {
    std::string given, kind, title;
  } cases[] = {
      {" 다음 주 ", "week", "다음 주 미리보기"},
      {"아침", "morning", "아침 브리핑"},
      {"deadline", "deadline", "마감 점검"},
  };
  std::size_t n = 0;
  for (const Case& c : cases) {
    auto reply = brief_post(Json{{"kind", c.given}}, ctx);
    ASSERT_TRUE(reply) << c.given << ": " << reply.error();
    EXPECT_TRUE(reply->is_number_integer());
    Json brief = board_doc()["briefs"][n++];
    EXPECT_EQ(brief["kind"], c.kind);
    EXPECT_EQ(brief["title"], c.title);
    EXPECT_EQ(brief["by"], "VELLUMAR");
    EXPECT_FALSE(brief["text"].get<std::string>().empty());
  }
}

TEST_F(BriefPostTest, RefusalsPostNothing) {
  for (std::string word : {"note", "기타", "Morning"}) {
    with_drive();
    EXPECT_EQ(brief_post(Json{{"kind", word}}, ctx).error(), "모르는 브리핑 종류") << word;
  }
  set_env("VELLUMAR_DRIVE", std::nullopt);
  EXPECT_EQ(brief_post(Json{{"kind", "아침"}}, ctx).error(), "드라이브(내 드라이브)를 찾지 못했습니다");
  EXPECT_EQ(brief_post(Json{{"kind", 1}}, ctx).error(),
            "명령 brief_post 의 인자 kind 를 읽지 못했습니다: 글 이(가) 와야 하는데 수 이(가) 왔습니다");
  EXPECT_FALSE(fs::exists(data() / "board.json"));
}

}  // namespace
}  // namespace vellumar::app

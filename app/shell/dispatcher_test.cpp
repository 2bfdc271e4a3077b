#include "app/shell/dispatcher.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/no_window.h"

#include "app/shell/command_names.h"
#include "app/shell/own_commands.h"
#include "platform/system_info.h"

namespace vellumar::app {
namespace {

using namespace std::chrono_literals;

// Dispatches one call and waits for its answer; none when the name was not taken.
std::optional<Result<Json>> call(Dispatcher& d, std::string name, Json args = Json::object()) {
  auto answer = std::make_shared<std::promise<Result<Json>>>();
  auto future = answer->get_future();
  bool taken = d.dispatch_command(Call{std::move(name), std::move(args), std::make_shared<NoWindow>(),
                                       [answer](Result<Json> r) { answer->set_value(std::move(r)); }});
  if (!taken) return std::nullopt;
  if (future.wait_for(10s) != std::future_status::ready) return Result<Json>(fail("no answer"));
  return future.get();
}

TEST(CommandRows, NinetyFourNamesWithTheirModes) {
  auto rows = command_rows();
  ASSERT_EQ(rows.size(), 94u);
  std::set<std::string_view> names;
  std::map<Answer, int> modes;
  for (const CommandRow& r : rows) {
    names.insert(r.name);
    ++modes[r.answer];
  }
  EXPECT_EQ(names.size(), 94u);
  EXPECT_EQ(modes[Answer::Inline], 2);
  EXPECT_EQ(modes[Answer::Synchronous], 2);
  EXPECT_EQ(modes[Answer::Blocking], 30);
  EXPECT_EQ(modes[Answer::Task], 60);
  struct Case {
    std::string_view name;
    Answer answer;
    std::vector<std::string_view> keys;
  } cases[] = {
      {"about", Answer::Inline, {}},
      {"school_offices", Answer::Inline, {}},
      {"notify_done", Answer::Synchronous, {"title", "body"}},
      {"chat_new_id", Answer::Synchronous, {}},
      {"chat_send", Answer::Blocking, {"conv", "ai", "message", "model", "perm", "subModels", "scope"}},
      {"meal_of", Answer::Blocking, {"officeCode", "code", "ymd"}},
      {"refs_put", Answer::Task, {"id", "group", "name", "url", "note"}},
      {"state", Answer::Task, {"from", "to"}},
      {"legacy_uninstall", Answer::Task, {"id"}},
      {"pick_any_file", Answer::Blocking, {}},
  };
  for (const Case& c : cases) {
    const CommandRow* row = find_command_row(c.name);
    ASSERT_TRUE(row) << c.name;
    EXPECT_EQ(row->answer, c.answer) << c.name;
    std::vector<std::string_view> keys;
    for (const ArgSpec& a : row->args) keys.push_back(a.key);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
  EXPECT_EQ(row_mode(*find_command_row("about")), CommandMode::Direct);
  EXPECT_EQ(row_mode(*find_command_row("state")), CommandMode::Task);
  EXPECT_EQ(row_mode(*find_command_row("meal_of")), CommandMode::Blocking);
}

TEST(CommandRows, NamesMatchOnlyWhole) {
  for (std::string_view name : {"About", "about ", " about", "chat_sen", "chat_send_", "", "ABOUT"})
    EXPECT_EQ(find_command_row(name), nullptr) << "[" << name << "]";
}

TEST(OwnAnswers, AboutAndOfficesExactJson) {
  Runtime runtime;
  Dispatcher d({}, runtime);
  std::string expected = std::string(R"({"product":"VELLUMAR","version":"2.1.5","os":")") +
                         std::string(platform::os_word()) + R"(","arch":")" +
                         std::string(platform::arch_word()) + R"("})";
  for (Json args : {Json::object(), Json{{"x", 1}}, Json(nullptr)}) {
    auto about = call(d, "about", args);
    ASSERT_TRUE(about && *about);
    EXPECT_EQ((*about)->dump(), expected);
  }
  auto offices = call(d, "school_offices");
  ASSERT_TRUE(offices && *offices);
  EXPECT_EQ((*offices)->dump(),
            "[[\"B10\",\"서울특별시교육청\"],[\"C10\",\"부산광역시교육청\"],[\"D10\",\"대구광역시교육청\"],"
            "[\"E10\",\"인천광역시교육청\"],[\"F10\",\"전남광주통합특별시교육청(광주)\"],"
            "[\"G10\",\"대전광역시교육청\"],[\"H10\",\"울산광역시교육청\"],[\"I10\",\"세종특별자치시교육청\"],"
            "[\"J10\",\"경기도교육청\"],[\"K10\",\"강원특별자치도교육청\"],[\"M10\",\"충청북도교육청\"],"
            "[\"N10\",\"충청남도교육청\"],[\"P10\",\"전북특별자치도교육청\"],"
            "[\"Q10\",\"전남광주통합특별시교육청(전남)\"],[\"R10\",\"경상북도교육청\"],"
            "[\"S10\",\"경상남도교육청\"],[\"T10\",\"제주특별자치도교육청\"]]");
}

TEST(OwnAnswers, NotifyDoneChecksItsArgumentsFirst) {
  Runtime runtime;
  Dispatcher d({}, runtime);
  auto missing = call(d, "notify_done", {{"title", "끝"}});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->error(), "명령 notify_done 의 인자 body 를 읽지 못했습니다: 값이 없습니다");
}

TEST(Dispatch, UnknownNamesAreNotTakenAndMissingBodiesAreRefused) {
  Runtime runtime;
  Dispatcher d({}, runtime);
  EXPECT_FALSE(call(d, "chat_sen"));
  EXPECT_FALSE(call(d, "State"));
  EXPECT_EQ(unknown_command_text("x_y"), "모르는 명령입니다: x_y");
  auto r = call(d, "state");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->error(), "이 판에는 아직 없는 명령입니다: state");
  for (std::string_view own : {"about", "school_offices", "notify_done", "chat_new_id"})
    EXPECT_TRUE(d.has_body(own)) << own;
}

TEST(Dispatch, ArgumentsAreCheckedBeforeTheBody) {
  std::atomic<int> ran{0};
  CommandBody body = [&](const Json& args, CommandContext&) -> Result<Json> {
    ++ran;
    return args;
  };
  CommandTable table = {{"meal_of", CommandMode::Blocking, body},
                        {"skills_fix", CommandMode::Task, body},
                        {"calendar_refresh", CommandMode::Task, body},
                        {"school_save", CommandMode::Blocking, body}};
  Runtime runtime;
  Dispatcher d(table, runtime);
  struct Case {
    std::string name;
    Json args;
    std::string error;  // empty: the body runs
  } cases[] = {
      {"meal_of", {{"officeCode", 7}, {"code", "1"}},
       "명령 meal_of 의 인자 officeCode 를 읽지 못했습니다: 글 이(가) 와야 하는데 수 이(가) 왔습니다"},
      {"meal_of", {{"officeCode", "B10"}},
       "명령 meal_of 의 인자 code 를 읽지 못했습니다: 값이 없습니다"},
      {"meal_of", {{"officeCode", "B10"}, {"code", "1"}, {"ymd", 20260101}},
       "명령 meal_of 의 인자 ymd 를 읽지 못했습니다: 글 또는 null 이(가) 와야 하는데 수 이(가) 왔습니다"},
      {"meal_of", {{"officeCode", "B10"}, {"code", "1"}}, ""},
      {"meal_of", {{"officeCode", "B10"}, {"code", "1"}, {"ymd", nullptr}, {"extra", true}}, ""},
      {"skills_fix", {{"force", Json::array({"a", 1})}},
       "명령 skills_fix 의 인자 force 를 읽지 못했습니다: 글 두 개짜리 짝의 목록 이(가) 와야 하는데 짝이 아닌 것이 든 목록 이(가) 왔습니다"},
      {"skills_fix", {{"force", Json::array({Json::array({"codex", "hwpx"})})}}, ""},
      {"skills_fix", {{"force", Json::array()}}, ""},
      {"calendar_refresh", {{"force", "yes"}},
       "명령 calendar_refresh 의 인자 force 를 읽지 못했습니다: 참·거짓 이(가) 와야 하는데 글 이(가) 왔습니다"},
      {"school_save", Json(nullptr), "명령 school_save 의 인자 school 를 읽지 못했습니다: 값이 없습니다"},
      {"school_save", {{"school", Json::array()}},
       "명령 school_save 의 인자 school 를 읽지 못했습니다: 묶음(객체) 이(가) 와야 하는데 목록 이(가) 왔습니다"},
  };
  int runs = 0;
  for (const Case& c : cases) {
    auto r = call(d, c.name, c.args);
    ASSERT_TRUE(r) << c.name;
    if (c.error.empty()) {
      ++runs;
      ASSERT_TRUE(*r) << r->error();
      EXPECT_EQ(**r, c.args);  // the body sees the arguments as sent, extra keys included
    } else {
      EXPECT_EQ(r->error(), c.error) << c.args.dump();
    }
    EXPECT_EQ(ran.load(), runs) << c.args.dump();
  }
}

TEST(Dispatch, BodiesRunOffTheCallingThreadAndAnswerInTheirOwnOrder) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  auto caller = std::this_thread::get_id();
  std::atomic<bool> off_thread{true};
  CommandTable table = {
      {"chat_list", CommandMode::Task,
       [&](const Json&, CommandContext&) -> Result<Json> {
         off_thread = off_thread && std::this_thread::get_id() != caller;
         gate.wait();
         return Json("slow");
       }},
      {"state", CommandMode::Task,
       [&](const Json&, CommandContext&) -> Result<Json> { return Json("quick"); }},
      {"chat_send", CommandMode::Blocking,
       [&](const Json&, CommandContext&) -> Result<Json> { throw std::runtime_error("boom"); }},
      {"state", CommandMode::Task,  // a second body for a name: the first stays
       [&](const Json&, CommandContext&) -> Result<Json> { return Json("second"); }},
      {"no_such_command", CommandMode::Task,
       [&](const Json&, CommandContext&) -> Result<Json> { return Json(1); }},
  };
  Runtime runtime;
  Dispatcher d(table, runtime);
  EXPECT_FALSE(d.has_body("no_such_command"));
  std::promise<Result<Json>> slow;
  auto slow_answer = slow.get_future();
  ASSERT_TRUE(d.dispatch_command(Call{"chat_list", Json::object(), std::make_shared<NoWindow>(),
                                      [&](Result<Json> r) { slow.set_value(std::move(r)); }}));
  // The dispatcher returned while the first body still waits; the later call answers first.
  auto quick = call(d, "state");
  ASSERT_TRUE(quick && *quick);
  EXPECT_EQ(**quick, "quick");
  EXPECT_EQ(slow_answer.wait_for(0s), std::future_status::timeout);
  release.set_value();
  ASSERT_EQ(slow_answer.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(*slow_answer.get(), "slow");
  EXPECT_TRUE(off_thread.load());

  Json send = {{"conv", "c"}, {"ai", "claude"}, {"message", "m"}, {"model", "auto"},
               {"perm", "all"}, {"subModels", Json::object()}, {"scope", "all"}};
  auto boom = call(d, "chat_send", send);
  ASSERT_TRUE(boom);
  EXPECT_EQ(boom->error(), "명령 chat_send 을(를) 마치지 못했습니다: 프로그램 안의 잘못입니다");
}

// The libraries' own English texts never reach the window: what escapes a body is told in Korean.
TEST(Dispatch, ExceptionsAreToldInKorean) {
  struct Case {
    std::function<void()> raise;
    const char* text;
  };
  const Case cases[] = {
      {[] { [[maybe_unused]] Json j = Json::parse("{"); }, "받은 자료의 꼴이 예상과 다릅니다"},
      {[] { (void)Json(1).get<std::string>(); }, "받은 자료의 꼴이 예상과 다릅니다"},
      {[] { (void)std::filesystem::file_size("/없는/파일"); }, "파일이나 폴더가 없습니다"},
      {[] { throw std::bad_alloc(); }, "메모리가 모자랍니다"},
      {[] { (void)std::vector<int>().at(3); }, "프로그램 안의 잘못입니다"},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << c.text;
    } catch (const std::exception& e) {
      EXPECT_EQ(exception_text(e), c.text) << e.what();
    }
  }
}

// Found in the window: four update checks hanging on an unreachable feed made the board's poll
// and the conversation list wait for them. Task bodies that wait must not hold up the others.
TEST(Dispatch, WaitingTaskBodiesDoNotHoldUpOtherCalls) {
  std::promise<void> release;
  std::shared_future<void> feed = release.get_future().share();
  std::atomic<int> waiting{0};
  CommandTable table = {
      {"update_check", CommandMode::Task,
       [&](const Json&, CommandContext&) -> Result<Json> {
         ++waiting;
         feed.wait();
         return Json("late");
       }},
      {"state", CommandMode::Task, [](const Json&, CommandContext&) -> Result<Json> { return Json("state"); }},
      {"chat_list", CommandMode::Task, [](const Json&, CommandContext&) -> Result<Json> { return Json::array(); }},
  };
  Runtime runtime;
  Dispatcher d(table, runtime);
  std::vector<std::future<Result<Json>>> checks;
  for (int i = 0; i < 12; ++i) {
    auto p = std::make_shared<std::promise<Result<Json>>>();
    checks.push_back(p->get_future());
    ASSERT_TRUE(d.dispatch_command(Call{"update_check", Json::object(), std::make_shared<NoWindow>(),
                                        [p](Result<Json> r) { p->set_value(std::move(r)); }}));
  }
  for (auto deadline = std::chrono::steady_clock::now() + 10s; waiting < 12;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "only " << waiting << " checks started";
    std::this_thread::sleep_for(5ms);
  }
  const auto start = std::chrono::steady_clock::now();
  for (const char* name : {"state", "chat_list", "state"}) {
    auto r = call(d, name);
    ASSERT_TRUE(r && *r) << name;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  release.set_value();
  for (auto& c : checks) {
    ASSERT_EQ(c.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(*c.get(), "late");
  }
}

}  // namespace
}  // namespace vellumar::app

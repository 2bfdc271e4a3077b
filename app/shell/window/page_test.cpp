// The front end as a teacher meets it: the embedded page in the real engine, served by the
// program's own scheme under its policy, talking through the real bridge and dispatcher to
// scripted command bodies, driven by clicks, keys, drops and pastes through the X server. Each
// tab also makes one round trip through the program's real bodies in the test's temporary home,
// so a reply that lacks what the page needs shows. Each tab's main path leaves a picture in the
// build folder (ui-shots/).
#include <cairo.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <cmath>
#include <thread>
#include <tuple>
#include <future>

#include <gtest/gtest.h>

#include "app/shell/asset_table.h"
#include "app/shell/body_helpers.h"
#include "app/shell/desktop.h"
#include "app/shell/ui_assets.h"
#include "app/shell/window/scripted_backend.h"
#include "app/workspace/ical_commands.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/profile.h"
#include "core/workspace/refs.h"
#include "core/workspace/settings.h"
#include "core/workspace/vault.h"
#include "platform/desktop/probe/window_probe.h"
#include "platform/env.h"
#include "platform/webview.h"
#include "testsupport/loopback_server.h"
#include "testsupport/temp_home.h"

namespace vellumar::app {
namespace {

namespace fs = std::filesystem;
namespace probe = platform::probe;
using namespace std::chrono_literals;

Json js(std::string_view body) {
  auto r = probe::eval(body);
  EXPECT_TRUE(r) << r.error() << "\n" << body;
  if (!r) return Json();
  return Json::parse(*r, nullptr, false);
}

#define WAIT(expr) ASSERT_TRUE(probe::wait_for(expr, 10s)) << "never true: " << (expr)

// Clicks the middle of the element that the JS expression gives.
void click(std::string_view element) {
  Json at = js("const e = " + std::string(element) +
               "; if (!e) return null; e.scrollIntoView({block: 'center'});"
               " const b = e.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2];");
  ASSERT_TRUE(at.is_array()) << "no element: " << element;
  probe::click(at[0].get<double>(), at[1].get<double>());
}

// Clicks the middle of an element where it stands, without scrolling it into view first.
void press(std::string_view element) {
  Json at = js("const b = " + std::string(element) + ".getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2];");
  ASSERT_TRUE(at.is_array()) << "no element: " << element;
  probe::click(at[0].get<double>(), at[1].get<double>());
}

std::string by_id(std::string_view id) { return "document.getElementById('" + std::string(id) + "')"; }

// Types into the field and waits until the page holds the text: a click that follows may reach
// the page before the last keys otherwise.
#define TYPE_INTO(id, text)                                                                        \
  do {                                                                                             \
    probe::type(text);                                                                             \
    WAIT(by_id(id) + ".value.endsWith(" + Json(std::string(text)).dump() + ")");                  \
  } while (0)
std::string by_text(std::string_view selector, std::string_view text) {
  return "[...document.querySelectorAll('" + std::string(selector) + "')].find((e) => e.textContent.trim() === '" +
         std::string(text) + "' && e.offsetParent !== null)";
}

void shot(const std::string& name) {
  auto ok = probe::snapshot(fs::path(VELLUMAR_SHOTS_DIR) / (name + ".png"));
  EXPECT_TRUE(ok) << ok.error();
}

// Waits until the calls of a command reach the count; gives their arguments.
std::vector<Json> await_calls(const std::string& name, std::size_t n) {
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    auto c = backend().calls(name);
    if (c.size() >= n) return c;
    std::this_thread::sleep_for(30ms);
  }
  return backend().calls(name);
}

class Page : public ::testing::Test {
 protected:
  void SetUp() override {
    backend().reset();
    probe::resize(1100, 720);
    clear_storage();
    auto ok = probe::reload();
    ASSERT_TRUE(ok) << ok.error();
    (void)probe::take_engine_dialogs();
  }
  void TearDown() override {
    Json errors = js("return window.__probeErrors;");
    EXPECT_EQ(errors, Json::array()) << "script errors in the page";
    EXPECT_EQ(probe::take_engine_dialogs(), std::vector<std::string>{}) << "the engine's own dialog boxes opened";
  }
  void tab(std::string_view name) {
    click("document.querySelector('.tab[data-tab=" + std::string(name) + "]')");
    WAIT("!document.getElementById('tab-" + std::string(name) + "').hidden");
  }
  // A fresh teacher's store, but this month's information expansion already done, so its
  // offer does not cover the page.
  static void clear_storage() {
    (void)probe::eval("localStorage.clear(); localStorage.setItem('vellumar.expandLast', new Date().toISOString().slice(0, 10));");
  }

  // The temporary home the real bodies work in, emptied of what earlier tests left there (the
  // desktop's icons stay).
  static fs::path home() { return fs::path(*platform::get_env("HOME")); }
  static workspace::KnownDirs dirs() { return *workspace::known_dirs(); }
  static void empty_home() {
    for (const char* part : {"config", ".vellumar", "vault", ".noctila", "학교", "내 드라이브", "agents", "data/Google"})
      fs::remove_all(home() / part);
    fs::create_directories(home() / "agents");
  }
  // The program's own bodies for these names, in an emptied home.
  static void real(std::initializer_list<std::string> names) {
    empty_home();
    backend().real(names);
  }
  // A work folder under a kit root stored in the profile, as the set-up leaves it.
  static fs::path work_folder() {
    const fs::path kit = home() / "학교";
    fs::create_directories(kit / "00 업무 세션");
    workspace::Me me;
    me.kit_root = kit.string();
    EXPECT_TRUE(workspace::profile_save(dirs().roaming, me));
    return kit / "00 업무 세션";
  }
  // A stand-in for Claude Code that the real chat finds.
  static void agent(const std::string& script) {
    const fs::path file = home() / "agents" / "claude";
    std::ofstream(file) << script;
    fs::permissions(file, fs::perms::owner_all);
  }
};

TEST(EmbeddedFiles, OnlyTheThirteenFrontEndFilesAndNineScriptHashes) {
  std::vector<std::string> keys;
  for (const AssetEntry& f : ui_assets().files) keys.emplace_back(f.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"/aitabs.js", "/boardx.js", "/brain.js", "/calendar.css", "/calendar.js",
                                            "/chat.js", "/db.js", "/icon.svg", "/index.html", "/main.js",
                                            "/style.css", "/upkeep.js", "/wizard.js"}));
  EXPECT_EQ(ui_assets().scripts.size(), 9u);
}

TEST_F(Page, ServedUnderItsPolicyWithTheWindowIcon) {
  Json r = js(R"(
    const s = document.createElement('script');
    s.textContent = 'window.__inline = 1';
    document.head.appendChild(s);
    await new Promise((ok) => setTimeout(ok, 100));
    return [location.protocol, document.scripts.length, window.__inline === undefined, document.getElementById('ver').textContent];
  )");
  EXPECT_EQ(r, (Json{"vellumar:", 10, true, "2.1.5"}));
  EXPECT_TRUE(probe::window_has_icon());
  // The tray asks the desktop for the icon by name: the logo lies where the desktop looks.
  const fs::path icons = fs::path(*platform::get_env("XDG_DATA_HOME")) / "icons" / "hicolor";
  EXPECT_EQ(testing::read_file(icons / "scalable" / "apps" / "kr.zq.vellumar.svg"), AssetTable(ui_assets()).find("/icon.svg"));
  EXPECT_TRUE(fs::exists(icons / "48x48" / "apps" / "kr.zq.vellumar.png"));
}

// Korean letters drawn as empty boxes look all alike; real glyphs differ from each other.
TEST_F(Page, KoreanTextRenders) {
  (void)js(R"(
    for (const [id, t, x] of [['k1', '가', 20], ['k2', '나', 140], ['k3', '\u0378', 260]]) {
      const d = document.createElement('div');
      d.id = id; d.textContent = t;
      d.style.cssText = 'position:fixed;top:200px;left:' + x + 'px;width:100px;height:100px;font-size:80px;line-height:100px;background:#000;color:#fff;z-index:99';
      document.body.appendChild(d);
    }
    await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
  )");
  const fs::path png = fs::path(VELLUMAR_SHOTS_DIR) / "korean-probe.png";
  ASSERT_TRUE(probe::snapshot(png));
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  auto cell = [&](int left) {
    std::string px;
    for (int y = 205; y < 295; ++y)
      px.append(reinterpret_cast<const char*>(data + y * stride + (left + 5) * 4), 90 * 4);
    return px;
  };
  const std::string ga = cell(20), na = cell(140), missing = cell(260);
  cairo_surface_destroy(s);
  EXPECT_NE(ga, na) << "가 and 나 are drawn alike: no Korean font";
  EXPECT_NE(ga, missing) << "가 is drawn as a missing glyph";
}

TEST_F(Page, BoardShowsTheDayAndTakesATodoTypedInKorean) {
  WAIT("document.getElementById('today-list').textContent.includes('교실 환경 정리')");
  WAIT("document.getElementById('meal-box').textContent.includes('돼지불고기')");
  EXPECT_EQ(js("return document.getElementById('t-sem').textContent;"), "1학기 2주 · 남은 수업일 180일 · 여름방학 D-137");
  click(by_id("todo-text"));
  probe::type("학급 회의 준비");
  probe::key("Return");
  auto todos = await_calls("board_apply", 1);
  ASSERT_EQ(todos.size(), 1u);
  EXPECT_EQ(todos[0], (Json{{"cmd", {{"cmd", "todo"}, {"text", "학급 회의 준비"}, {"date", nullptr}}}}));
  shot("board");

  // Three equal columns, whatever the cards hold.
  probe::resize(1280, 800);
  Json widths = js(R"(return [...document.querySelectorAll('#b-grid > .mod.w1')].filter((m) => !m.hidden).slice(0, 3)
                       .map((m) => Math.round(m.getBoundingClientRect().width));)");
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_EQ(widths[0], widths[1]);
  EXPECT_EQ(widths[1], widths[2]);
}

// The board's poll runs one call of `state` at a time, however often it is asked for meanwhile
// (the timer every 2 s, each board change), and asks only for the days around the one shown.
TEST_F(Page, OnePollAtATimeForTheDaysShown) {
  WAIT("document.getElementById('today-list').textContent.includes('교실 환경 정리')");
  const Json day = [] {
    std::ifstream in(VELLUMAR_PAGE_REPLIES);
    return Json::parse(in)["state"];
  }();
  std::atomic<bool> held{true};
  std::atomic<int> running{0}, most{0};
  backend().on("state", [&](const Json&, CommandContext&) -> Result<Json> {
    most = std::max(most.load(), ++running);
    while (held) std::this_thread::sleep_for(10ms);
    --running;
    return day;
  });
  (void)js("window.poll(); window.poll(); window.poll(); return true;");
  for (auto end = std::chrono::steady_clock::now() + 10s; running == 0 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(running.load(), 1) << "the poll never reached the backend";
  // However long the call takes, no second one starts beside it.
  const std::size_t held_calls = backend().calls("state").size();
  for (auto end = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(backend().calls("state").size(), held_calls);
  held = false;
  // The polls asked for meanwhile run as one, after it.
  auto calls = await_calls("state", held_calls + 1);
  ASSERT_GE(calls.size(), held_calls + 1);
  EXPECT_EQ(most.load(), 1);
  EXPECT_EQ(calls[held_calls - 1], (Json{{"from", "2026-03-08"}, {"to", "2026-03-10"}}));
}

TEST_F(Page, ABoardRefusalIsShownInThePagesOwnDialog) {
  backend().refuse("board_apply", "상황판 파일을 잠그지 못했습니다");
  WAIT(by_text("#today-list button", "끝"));
  click(by_text("#today-list button", "끝"));
  WAIT("!document.getElementById('modal').hidden");
  EXPECT_EQ(js("return document.getElementById('modal-body').textContent;"), "상황판 파일을 잠그지 못했습니다");
  click(by_id("modal-yes"));
  WAIT("document.getElementById('modal').hidden");
}

TEST_F(Page, CalendarShowsTheMonthAndADay) {
  backend().on("calendar_range", [](const Json& args, CommandContext&) -> Result<Json> {
    std::string day = args["from"].get<std::string>();
    return Json{{"items", {{{"date", day}, {"time", "09:00"}, {"title", "교직원 회의"}, {"source", "mine"}, {"id", 7}},
                           {{"date", day}, {"time", ""}, {"title", "개학"}, {"source", "school"}}}},
                {"school_error", nullptr}};
  });
  tab("calendar");
  WAIT("document.querySelector('.cal-chip') && document.querySelector('.cal-chip').textContent.includes('교직원 회의')");
  click("document.querySelector('.cal-cell')");
  WAIT("document.querySelector('.cal-day') && !document.querySelector('.cal-day').hidden");
  EXPECT_TRUE(js("return document.querySelector('.cal-day').textContent.includes('개학');").get<bool>());
  shot("calendar");
}

// A turn as the chat tab sees it: its events stream in before the reply.
Result<Json> answer_turn(const Json& args, CommandContext& ctx, const std::vector<Json>& events) {
  for (const Json& ev : events) ctx.emit("chat-event", Json{{"conv", args["conv"]}, {"ev", ev}});
  return Json(nullptr);
}

// The window refreshes the teacher's iCal feeds at every start: a subscribed feed whose
// components nest 300,000 deep once ended the program there. It must stay, with the feed shown
// as damaged among the calendars.
TEST_F(Page, ASubscribedNestedFeedAtStartLeavesTheWindowStanding) {
  std::string nested = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20270105T090000\r\nSUMMARY:x\r\n";
  for (int i = 0; i < 300'000; ++i) nested += "BEGIN:VALARM\r\n";
  for (int i = 0; i < 300'000; ++i) nested += "END:VALARM\r\n";
  nested += "END:VEVENT\r\nEND:VCALENDAR\r\n";
  vellumar::testing::LoopbackServer feeds;
  feeds.server().Get("/d.ics", [&](const httplib::Request&, httplib::Response& res) { res.set_content(nested, "text/calendar"); });
  feeds.start();
  auto dirs = require_user_dirs();
  ASSERT_TRUE(dirs) << dirs.error();
  ASSERT_TRUE(workspace::vault_set("ical/깊은 달력", feeds.url("/d.ics")));
  ASSERT_TRUE(workspace::settings_put(dirs->roaming, "calendars", Json::array({"깊은 달력"})));
  std::atomic<int> refreshed{0};
  backend().on("calendar_refresh", [&](const Json& args, CommandContext& ctx) {
    auto done = calendar_refresh(args, ctx);
    ++refreshed;
    return done;
  });
  backend().on("calendar_list", calendar_list);
  ASSERT_TRUE(probe::reload());
  for (auto end = std::chrono::steady_clock::now() + 20s; refreshed == 0 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(refreshed, 1) << "the start's refresh never finished";
  EXPECT_EQ(feeds.requests().size(), 1u);
  // The next start reads the refreshed list: the feed's row says why it shows nothing.
  ASSERT_TRUE(probe::reload());
  tab("setup");
  click("document.querySelector('#snav button[data-pane=calendar]')");
  WAIT("document.getElementById('ic-list').textContent.includes('못 받음')");
  EXPECT_NE(js("return document.getElementById('ic-list').textContent;").get<std::string>().find(
                "달력 파일이 망가져 읽지 않았습니다(구성 요소가 8겹 넘게 겹쳐 있음)"),
            std::string::npos);
  EXPECT_EQ(feeds.requests().size(), 1u);  // the second start reused what the first read
  ASSERT_TRUE(workspace::settings_put(dirs->roaming, "calendars", Json::array()));
}

TEST_F(Page, ChatTurnTypedAndSentWithItsPosixOutputs) {
  backend().on("chat_send", [](const Json& args, CommandContext& ctx) {
    return answer_turn(args, ctx, {
        {{"t", "session"}, {"id", "a1b2c3d4e5f6"}},
        {{"t", "tool"}, {"name", "mcp__hwpx__open_document"}, {"hint", "주간계획.hwpx"}},
        {{"t", "text"}, {"d", "정리했습니다. /home/teacher/학교/00 업무 세션/3월 주간계획.hwpx 에 저장했습니다."}},
        {{"t", "usage"}, {"input", 12345}, {"output", 999}},
        {{"t", "done"}, {"ok", true}},
    });
  });
  tab("chat");
  WAIT("document.getElementById('c-modname').textContent === '자동'");
  click(by_id("c-in"));
  probe::type("주간계획 정리해 줘");
  probe::key("Return");
  WAIT("document.querySelector('.outbox')");
  auto sent = backend().calls("chat_send");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["message"], "주간계획 정리해 줘");
  EXPECT_EQ(js("return [...document.querySelectorAll('.outbox button')].map((b) => b.textContent);"),
            (Json{"3월 주간계획.hwpx", "폴더 열기"}));
  auto kept = await_calls("outputs_keep", 1);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["paths"], (Json{"/home/teacher/학교/00 업무 세션/3월 주간계획.hwpx"}));
  click(by_text(".outbox button", "폴더 열기"));
  auto opened = await_calls("refs_open", 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["url"], "/home/teacher/학교/00 업무 세션");
  EXPECT_EQ(js("return document.getElementById('h-tok').textContent;"), "12k · 999");
  WAIT("document.getElementById('c-send').textContent === '보내기'");
  shot("chat");
}

TEST_F(Page, DeniedRetryOfAMessageWithAnEmojiAtTheCutIsSentAndAnswered) {
  std::atomic<int> turn{0};
  backend().on("chat_send", [&](const Json& args, CommandContext& ctx) {
    if (++turn == 1)
      return answer_turn(args, ctx, {{{"t", "denied"}, {"name", "Bash"}, {"hint", "rm"}}, {{"t", "done"}, {"ok", true}}});
    return answer_turn(args, ctx, {{{"t", "text"}, {"d", "이어서 했습니다"}}, {{"t", "done"}, {"ok", true}}});
  });
  tab("chat");
  WAIT("document.getElementById('c-modname').textContent === '자동'");
  // 299 letters, then an emoji across the 300th and 301st UTF-16 units.
  (void)js("document.getElementById('c-in').value = '가'.repeat(299) + '😀 끝'; document.getElementById('c-send').click();");
  WAIT("document.querySelector('.denblk button.pri')");
  click("document.querySelector('.denblk button.pri')");
  WAIT("document.getElementById('c-log').textContent.includes('이어서 했습니다')");
  auto sent = backend().calls("chat_send");
  ASSERT_EQ(sent.size(), 2u);
  std::string again = sent[1]["message"];
  EXPECT_NE(again.find("가😀)"), std::string::npos) << again;
  WAIT("document.getElementById('c-send').textContent === '보내기'");
}

TEST_F(Page, CallsWithLoneSurrogatesAreAnswered) {
  Json r = js(R"(
    const b = window.__VELLUMAR__;
    const a = await b.invoke('about', { x: '\ud800' });
    const s = await b.invoke('refs_open', { url: 'a\udfffb' }).then(() => 'ok', (e) => 'no: ' + e);
    return [a.product, s];
  )");
  EXPECT_EQ(r, (Json{"VELLUMAR", "ok"}));
  auto opened = backend().calls("refs_open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["url"], "a\xef\xbf\xbd" "b");
}

TEST_F(Page, FilesDroppedOnTheChatTabAreAttachedAndTheTextStays) {
  vellumar::testing::TempDir dir;
  const fs::path file = dir.path() / "가정통신문 초안.hwpx";
  std::ofstream(file) << "x";
  tab("chat");
  WAIT("document.getElementById('c-modname').textContent === '자동'");
  click(by_id("c-in"));
  probe::type("초안");
  Json at = js("const b = document.getElementById('c-in').getBoundingClientRect(); return [b.left + 30, b.top + 20];");
  probe::drop_files({file}, at[0].get<double>(), at[1].get<double>());
  WAIT("document.getElementById('c-files').textContent.includes('가정통신문 초안.hwpx')");
  EXPECT_EQ(js("return document.getElementById('c-in').value;"), "초안");
  Json log = js("const b = document.getElementById('c-log').getBoundingClientRect(); return [b.left + 40, b.top + 40];");
  const fs::path second = dir.path() / "사진.png";
  std::ofstream(second) << "x";
  probe::drop_files({second}, log[0].get<double>(), log[1].get<double>());
  WAIT("document.getElementById('c-files').textContent.includes('사진.png')");
  EXPECT_EQ(js("return document.getElementById('c-in').value;"), "초안");
}

TEST_F(Page, PastedFilesAndPicturesAreAttached) {
  vellumar::testing::TempDir dir;
  const fs::path file = dir.path() / "출장 신청서.hwpx";
  std::ofstream(file) << "x";
  const fs::path png = dir.path() / "shot.png";
  {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 30);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.9, 0.4, 0.1);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, png.c_str());
    cairo_surface_destroy(s);
  }
  backend().on("chat_save_paste", [&](const Json& args, CommandContext&) -> Result<Json> {
    return Json((dir.path() / args["name"].get<std::string>()).string());
  });
  tab("chat");
  WAIT("document.getElementById('c-modname').textContent === '자동'");
  click(by_id("c-in"));
  probe::clipboard_files({file});
  probe::key("v", true);
  WAIT("document.getElementById('c-files').textContent.includes('출장 신청서.hwpx')");
  EXPECT_EQ(js("return document.getElementById('c-in').value;"), "");
  probe::clipboard_image(png);
  probe::key("v", true);
  WAIT("document.getElementById('c-files').textContent.includes('붙인 그림.png')");
  auto saved = backend().calls("chat_save_paste");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(saved[0]["data"].get<std::string>().starts_with("data:image/png;base64,"));
  EXPECT_TRUE(js("return !!document.querySelector('#c-files img.mthumb');").get<bool>());
}

Json drive_map() {
  Json folders = Json::array({{{"name", "내 드라이브"}, {"parent", -1}, {"files", 90}, {"direct", 1}, {"modified", 0}}});
  const char* top[] = {"2026학년도 교무", "00 업무 세션", "01 수업", "02 평가"};
  for (const char* t : top) folders.push_back({{"name", t}, {"parent", 0}, {"files", 20}, {"direct", 2}, {"modified", 0}});
  for (int i = 1; i <= 4; ++i) {
    folders.push_back({{"name", "학년 " + std::to_string(i)}, {"parent", i}, {"files", 8}, {"direct", 3}, {"modified", 0}});
    folders.push_back({{"name", "사진 " + std::to_string(i)}, {"parent", static_cast<int>(folders.size()) - 1},
                       {"files", 3}, {"direct", 3}, {"modified", 0}});
  }
  return {{"folders", folders}, {"recent", Json::array()}, {"total_folders", folders.size()}, {"total_files", 90},
          {"ms", 7}, {"root", "/home/teacher/Drive/내 드라이브"}};
}

TEST_F(Page, SecondBrainMapsEveryRingAndOpensWithThisPlatformsPaths) {
  backend().reply("drive_map", drive_map());
  tab("brain");
  WAIT("typeof brain === 'object' && brain && brain.layout() && brain.layout().pts.length === 13");
  std::this_thread::sleep_for(600ms);  // some frames of the simulation
  Json bad = js("return brain.layout().pts.filter((n) => ![n.p.x, n.p.y, n.p.z].every(Number.isFinite)).map((n) => n.key);");
  EXPECT_EQ(bad, Json::array());
  (void)js("brain.focusFolder(6);");
  WAIT(by_text("#brain-info button", "탐색기에서 열기"));
  click(by_text("#brain-info button", "탐색기에서 열기"));
  auto opened = await_calls("drive_open", 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["path"], "/home/teacher/Drive/내 드라이브/2026학년도 교무/학년 1/사진 1");
  shot("brain");
}

TEST_F(Page, SchoolDbListsTheReferences) {
  tab("db");
  WAIT("document.getElementById('db-tabs').textContent.includes('자료 1')");
  click(by_text("#db-tabs button", "자료 1"));
  WAIT("document.getElementById('db-자료').textContent.includes('학교교육계획')");
  click(by_id("db-search"));
  probe::type("없는말");
  WAIT("document.querySelector('#db-자료 li').hidden");
  shot("db");
}

TEST_F(Page, AiConnectionShowsTheAgentsAndTools) {
  tab("install");
  WAIT("document.getElementById('hero-title').textContent === 'AI 1개에 모두 연결됨'");
  WAIT("document.querySelector('#ai-tabs .aitab')");
  shot("install");
}

TEST_F(Page, SettingsPanesReadWithoutOneLetterLines) {
  tab("setup");
  WAIT("document.getElementById('s-name').textContent === '해남동초등학교'");
  shot("setup");
  click("document.querySelector('#snav button[data-pane=program]')");
  // The list is filled at start, pane shown or not: wait for the click to have shown it.
  WAIT("document.querySelector('#lg-list .txt') && document.querySelector('#lg-list .txt').offsetParent !== null");
  Json widths = js("const t = document.querySelector('#lg-list .txt').getBoundingClientRect(); return [t.width, t.height];");
  EXPECT_GT(widths[0].get<double>(), 60) << "the program's name is squeezed";
  EXPECT_LT(widths[1].get<double>(), 40) << "the program's name breaks over lines";
  shot("setup-program");
}

TEST_F(Page, PlainSecretsThatAreMovedSayWhyOthersStay) {
  backend().reply("plain_find", Json::array({
      {{"file", "/home/teacher/.noctila/data/settings.json"}, {"what", "iCal 비공개 주소 1개"}, {"imported", false},
       {"note", "https:// 로 시작하는 iCal 주소를 넣어 주세요."}},
      {{"file", "/home/teacher/.noctila/data/google-token.json"}, {"what", "구글 로그인 토큰"}, {"imported", true}},
  }));
  ASSERT_TRUE(probe::reload());
  tab("setup");
  click("document.querySelector('#snav button[data-pane=calendar]')");
  WAIT("document.getElementById('pl-list').children.length === 2");
  Json rows = js("return [...document.querySelectorAll('#pl-list li')].map((li) => li.textContent);");
  EXPECT_NE(rows[0].get<std::string>().find("평문"), std::string::npos);
  EXPECT_NE(rows[0].get<std::string>().find("https:// 로 시작하는"), std::string::npos);
  EXPECT_NE(rows[1].get<std::string>().find("옮김"), std::string::npos);
  click(by_text("#pl-list button", "파일 지우기"));
  WAIT("!document.getElementById('modal').hidden");
  click(by_id("modal-no"));
  WAIT("document.getElementById('modal').hidden");
  EXPECT_TRUE(backend().calls("plain_remove").empty());
}

TEST_F(Page, SkillEditorGivesRoomToEdit) {
  backend().reply("skills_check", Json::array({{{"ai", "claude-code"}, {"label", "Claude Code"}, {"present", true},
                                                {"summary", "1개"}, {"fixable", false},
                                                {"skills", {{{"name", "session-neis"}, {"status", "최신"}, {"pref", "default"}}}}}}));
  backend().reply("skill_read", Json{{"text", "# 나이스\n조회만 합니다.\n"}, {"path", "/home/teacher/.claude/skills/session-neis/SKILL.md"}, {"from_kit", false}});
  tab("install");
  WAIT(by_text("#ai-pane button", "고치기"));
  click(by_text("#ai-pane button", "고치기"));
  WAIT("document.querySelector('textarea.skill-text')");
  Json h = js("return document.querySelector('textarea.skill-text').getBoundingClientRect().height;");
  EXPECT_GT(h.get<double>(), 250);
  shot("skill-editor");
  click(by_text(".modal button", "닫기"));
}

TEST_F(Page, LooksHoldAtTheWindowsOwnSize) {
  backend().reply("chat_list", Json::array({{{"id", "c-0002-bbbb"}, {"updated", "2026-03-08 10:00"},
                                             {"title", std::string(40, 'x') + " 아주 긴 대화 제목이 이어집니다 그리고 또 이어집니다"}}}));
  backend().reply("update_check", Json{{"current", "2.1.5"}, {"feed", true}, {"newer", true},
                                       {"latest", {{"version", "2.2.0"}, {"notes", {"학교 일정 고침", "급식 카드 고침"}}}}});
  ASSERT_TRUE(probe::reload());
  WAIT("document.getElementById('upd').dataset.st === 'new'");
  Json head = js("const h = document.querySelector('h1').getBoundingClientRect(); return [h.height, document.querySelector('h1').textContent];");
  EXPECT_LT(head[0].get<double>(), 32) << "the heading breaks";
  tab("chat");
  WAIT("document.getElementById('c-hist').options.length === 2");
  Json fit = js(R"(const s = document.getElementById('c-hist').getBoundingClientRect();
                   const p = document.querySelector('#c-ops .cmd').getBoundingClientRect();
                   const log = document.getElementById('c-log').getBoundingClientRect();
                   return [s.right, p.right, log.height, getComputedStyle(document.getElementById('c-hist')).backgroundColor];)");
  EXPECT_LE(fit[0].get<double>(), fit[1].get<double>()) << "the history select leaves its panel";
  EXPECT_GE(fit[2].get<double>(), 220) << "the chat log is too short at 720 px";
  EXPECT_EQ(fit[3], "rgb(10, 22, 40)");
  shot("chat-long-title");
}

TEST_F(Page, FirstRunWizardRunsToTheEnd) {
  Json ob = {{"done", false}, {"school", {{"name", "해남동초등학교"}, {"office", "전남"}, {"district", "해남교육지원청"}, {"code", "8490001"}}},
             {"me", {{"name", "김하늘"}, {"account", "sky@school.kr"}, {"position", "교사"}, {"duties", Json::array()}}},
             {"duties", {"방과후", "정보"}}, {"driveFolder", nullptr}, {"kitRoot", "/home/teacher/학교"},
             {"defaultRoot", "/home/teacher/학교"}, {"payload", true}};
  backend().reply("onboard_get", ob);
  backend().reply("prereq_install", Json{{"ok", true}, {"text", "깔았습니다"}});
  backend().reply("mcp_update", Json::array());
  backend().reply("me_save", Json::array());
  backend().reply("onboard_done", nullptr);
  backend().on("setup_run", [](const Json&, CommandContext& ctx) -> Result<Json> {
    Json row = {{"stage", "register"}, {"what", "Claude Code · hwpx"}, {"status", "ok"}, {"text", "적음"}};
    ctx.emit("setup-step", row);
    return Json::array({row});
  });
  ASSERT_TRUE(probe::reload());
  WAIT("!document.getElementById('wiz').hidden");
  click(by_id("w-ok"));
  WAIT("!document.getElementById('w-next').disabled");
  for (int step = 2; step <= 5; ++step) {
    click(by_id("w-next"));
    WAIT("wz.step === " + std::to_string(step));
    if (step != 5) {
      WAIT("!document.getElementById('w-next').disabled");
    }
  }
  click(by_id("w-run"));
  WAIT("document.getElementById('w-run').textContent === '다시'");
  EXPECT_FALSE(js("return document.getElementById('w-next').disabled;").get<bool>());
  Json rows = js("return [...document.getElementById('w-rows').children].map((li) => li.textContent);");
  EXPECT_FALSE(rows.empty());
  EXPECT_EQ(js("return document.getElementById('w-msg').textContent;"), "설치·연결을 마쳤습니다. 아래에서 로그인하세요.");
  shot("wizard");
  click(by_id("w-next"));
  WAIT("wz.step === 6");
  click(by_id("w-next"));
  WAIT("document.getElementById('wiz').hidden");
}

// ---- One dialog at a time, and the keyboard in it ----

// Found in the window: the monthly offer, arriving over a message, took the dialog with only
// "시작", and every later question lost its "no" button until the program was restarted.
TEST_F(Page, TwoDialogsAtOnceWaitInTurnWithTheirOwnButtons) {
  real({"board_apply"});
  // The monthly look waits until the message is open, whatever the machine's speed.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  backend().on("onboard_get", [released](const Json&, CommandContext&) -> Result<Json> {
    released.wait_for(20s);
    return ScriptedBackend::table_reply("onboard_get");
  });
  (void)probe::eval("localStorage.removeItem('vellumar.expandLast');");
  ASSERT_TRUE(probe::reload());
  click(by_id("todo-text"));
  TYPE_INTO("todo-text", "학급 회의 준비");
  click(by_id("todo-date"));
  probe::type("모름");
  probe::key("Return");
  WAIT("!document.getElementById('modal').hidden");
  const std::string message = R"(return [document.getElementById('modal-title').textContent,
                                       document.getElementById('modal-body').textContent,
                                       document.getElementById('modal-no').hidden,
                                       document.activeElement && document.activeElement.id];)";
  Json refusal = js(message);
  EXPECT_EQ(refusal[0], "하지 못했습니다");
  EXPECT_NE(refusal[1].get<std::string>().find("날짜를 읽지 못했습니다"), std::string::npos) << refusal[1];
  EXPECT_EQ(refusal[2], true);
  EXPECT_EQ(refusal[3], "modal-yes") << "the message takes the focus to its button";

  release.set_value();
  // The offer has come: it waits behind the message (or, as it did, takes its place).
  WAIT("document.getElementById('modal').dataset.waiting === '1' || document.getElementById('modal-title').textContent !== '하지 못했습니다'");
  EXPECT_EQ(js(message), refusal) << "the offer took the message's place";
  probe::key("Return");
  WAIT("document.getElementById('modal-title').textContent === '정보 확충을 할 때가 됐습니다'");
  const std::string buttons = R"(const no = document.getElementById('modal-no'), yes = document.getElementById('modal-yes');
                                 return [no.hidden, no.textContent, yes.textContent, document.activeElement === no];)";
  EXPECT_EQ(js(buttons), (Json{false, "나중에", "시작", true}));
  shot("dialog-offer");
  // Tab goes round the dialog's own controls and never reaches the page behind it.
  const std::string focused = "const a = document.activeElement; return a.id || a.type;";
  probe::key("Tab");
  EXPECT_EQ(js(focused), "modal-yes");
  probe::key("Tab");
  EXPECT_EQ(js(focused), "checkbox");
  probe::key("Tab");
  EXPECT_EQ(js(focused), "modal-no");
  probe::key("Escape");
  WAIT("document.getElementById('modal').hidden");
  EXPECT_TRUE(backend().calls("chat_send").empty()) << "Escape started the costly run";
  EXPECT_NE(js("return localStorage.getItem('vellumar.expandSnooze');"), Json()) << "Escape is the offer's 나중에";
  EXPECT_EQ(js(focused), "todo-date") << "the focus goes back where it was";

  // A question after them still has both of its buttons.
  tab("db");
  WAIT(by_text("#db-tabs button", "자료 1"));
  click(by_text("#db-tabs button", "자료 1"));
  WAIT(by_text("#db-자료 button", "지우기"));
  click(by_text("#db-자료 button", "지우기"));
  WAIT("!document.getElementById('modal').hidden");
  EXPECT_EQ(js(buttons), (Json{false, "그만두기", "지우기", true}));
  probe::key("Escape");
  WAIT("document.getElementById('modal').hidden");
  EXPECT_TRUE(backend().calls("refs_remove").empty());
}

// Found in the window: a refusal shown while the message box kept the focus, and Enter, the usual
// way to close a message, sent the text behind it to the agent.
TEST_F(Page, EnterAndEscapeCloseTheMessageAndNothingIsSentBehindIt) {
  vellumar::testing::TempDir dir;
  const fs::path png = dir.path() / "shot.png";
  {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    cairo_surface_write_to_png(surface, png.c_str());
    cairo_surface_destroy(surface);
  }
  backend().refuse("chat_save_paste", "붙일 자리를 만들지 못했습니다");
  tab("chat");
  WAIT("document.getElementById('c-modname').textContent === '자동'");
  click(by_id("c-in"));
  probe::type("초안 써 줘");
  probe::clipboard_image(png);
  for (const char* close : {"Return", "Escape"}) {
    probe::key("v", true);
    WAIT("!document.getElementById('modal').hidden");
    EXPECT_EQ(js("return [document.getElementById('modal-body').textContent, document.activeElement.id];"),
              (Json{"붙여 넣지 못했습니다: 붙일 자리를 만들지 못했습니다", "modal-yes"}));
    probe::key(close);
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
      if (!backend().calls("chat_send").empty() || js("return document.getElementById('modal').hidden;") == true) break;
      std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(backend().calls("chat_send").empty()) << close << " went to the message box behind the dialog";
    WAIT("document.getElementById('modal').hidden");
    EXPECT_EQ(js("return [document.getElementById('c-in').value, document.activeElement.id];"), (Json{"초안 써 줘", "c-in"}))
        << close;
  }
}

// ---- The smallest window ----

// Found in the window: at its own smallest size the AI 관제 tab gave the answer log no room with
// the starter shown, and in a conversation put the send row below the window's edge; the date
// broke over two lines and the tabs took two rows.
TEST_F(Page, TheAiTabFitsTheSmallestWindow) {
  constexpr double kLogAtLeast = 150;  // px: about six lines of an answer
  // The longest date the header shows.
  Json day = ScriptedBackend::table_reply("state");
  day["today"] = "2026-12-31";
  backend().reply("state", day);
  ASSERT_TRUE(probe::reload());
  WAIT("document.getElementById('t-date').textContent === '12. 31.(목)'");
  backend().on("chat_send", [](const Json& args, CommandContext& ctx) {
    return answer_turn(args, ctx, {{{"t", "text"}, {"d", "첫 줄\n둘째 줄\n셋째 줄\n넷째 줄\n다섯째 줄"}}, {{"t", "done"}, {"ok", true}}});
  });
  tab("chat");
  WAIT("document.getElementById('c-modname').textContent === '자동'");
  auto fits = [&](const std::string& when) {
    Json r = js(R"(const box = (id) => document.getElementById(id).getBoundingClientRect();
                   const row = box('c-inrow'), sig = document.querySelector('.sig').getBoundingClientRect();
                   const tops = new Set([...document.querySelectorAll('.tab')].map((t) => Math.round(t.getBoundingClientRect().top)));
                   const apart = sig.top >= row.bottom || sig.bottom <= row.top || sig.left >= row.right || sig.right <= row.left;
                   return [row.bottom, innerHeight, box('c-log').height, box('t-date').height, tops.size, apart,
                           document.documentElement.scrollHeight - innerHeight];)");
    EXPECT_LE(r[0].get<double>(), r[1].get<double>()) << when << ": the input row ends below the window";
    EXPECT_GE(r[2].get<double>(), kLogAtLeast) << when << ": the answer log is too short";
    EXPECT_LT(r[3].get<double>(), 32) << when << ": the date breaks over lines";
    EXPECT_EQ(r[4], 1) << when << ": the tabs take more than one row";
    EXPECT_TRUE(r[5].get<bool>()) << when << ": the signature covers the input row";
    EXPECT_LE(r[6].get<double>(), 0) << when << ": the page scrolls";
  };
  for (auto [w, h] : {std::pair{900, 560}, std::pair{1000, 560}, std::pair{1280, 800}}) {
    probe::resize(w, h);
    // The tab's height follows the header's, which the new width may have changed.
    WAIT("Math.abs(parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--ops-top')) - document.getElementById('tab-chat').getBoundingClientRect().top - scrollY) < 1");
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    click(by_id("c-new"));
    WAIT("document.querySelector('#c-log .starter')");
    fits(size + " with the starter");
    shot("chat-" + size + "-starter");
    press(by_id("c-in"));
    probe::type("주간계획");
    probe::key("Return");
    WAIT("document.getElementById('c-log').textContent.includes('다섯째 줄') && document.getElementById('c-send').textContent === '보내기'");
    fits(size + " in a conversation");
    shot("chat-" + size + "-talk");
  }
}

// Every tab at the window's smallest size and at a common one: nothing wider than the window,
// and the signature over no control. Found in the window: at 900 x 560 the corner signature lay
// over the AI 연결 tab's rows and the chat input.
TEST_F(Page, EveryTabAtTheSmallestAndACommonSize) {
  for (auto [w, h] : {std::pair{900, 560}, std::pair{1280, 800}}) {
    probe::resize(w, h);
    for (const char* name : {"board", "calendar", "chat", "brain", "db", "install", "setup"}) {
      tab(name);
      std::this_thread::sleep_for(300ms);  // the tab's first replies drawn
      // Whatever scrolls by passes under the signature's own opaque strip, never under its letters.
      Json strip = js(R"(const s = document.querySelector('.sig'), b = s.getBoundingClientRect();
                         return [b.left, b.right - document.documentElement.clientWidth, b.bottom - innerHeight, getComputedStyle(s).backgroundColor];)");
      EXPECT_EQ(strip, (Json{0, 0, 0, "rgb(6, 12, 23)"})) << name << " at " << w << "x" << h;
      // Scrolled to the end, nothing lies under the strip.
      Json r = js(R"(scrollTo(0, document.documentElement.scrollHeight);
                     await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
                     const sig = document.querySelector('.sig').getBoundingClientRect();
                     const under = [...document.querySelectorAll('button, input, select, textarea, li')].filter((e) => {
                       if (e.offsetParent === null) return false;
                       const b = e.getBoundingClientRect();
                       return b.width > 0 && !(sig.top >= b.bottom || sig.bottom <= b.top || sig.left >= b.right || sig.right <= b.left);
                     }).map((e) => e.id || e.textContent.trim().slice(0, 20));
                     return [document.documentElement.scrollWidth - innerWidth, under];)");
      EXPECT_LE(r[0].get<double>(), 0) << name << " at " << w << "x" << h << " is wider than the window";
      EXPECT_EQ(r[1], Json::array()) << name << " at " << w << "x" << h << ": the signature covers these";
      (void)probe::eval("scrollTo(0, 0);");
      shot(std::string(name) + "-" + std::to_string(w) + "x" + std::to_string(h));
    }
  }
}

// ---- Round trips through the program's own bodies ----

TEST_F(Page, RealBoardTakesATodoAndMarksItDone) {
  real({"state", "board_apply"});
  ASSERT_TRUE(probe::reload());
  click(by_id("todo-text"));
  probe::type("교실 게시판 바꾸기");
  probe::key("Return");
  WAIT("document.getElementById('today-list').textContent.includes('교실 게시판 바꾸기')");
  click("[...document.querySelectorAll('#today-list li')].find((li) => li.textContent.includes('교실 게시판 바꾸기')).querySelector('button')");
  WAIT("!document.getElementById('today-list').textContent.includes('교실 게시판 바꾸기')");
  EXPECT_TRUE(js("return document.getElementById('t-date').textContent !== '';").get<bool>());
}

TEST_F(Page, RealCalendarShowsAnItemWrittenOnADay) {
  real({"calendar_range", "board_apply"});
  tab("calendar");
  WAIT("document.querySelector('.cal-cell.today')");
  click("document.querySelector('.cal-cell.today')");
  WAIT("document.querySelector('.cal-day input')");
  click("document.querySelector('.cal-day input')");
  probe::type("교직원 회의");
  probe::key("Return");
  WAIT("[...document.querySelectorAll('.cal-cell.today .cal-chip')].some((c) => c.textContent.includes('교직원 회의'))");
  EXPECT_EQ(js("return [...document.querySelectorAll('.cal-day .cal-chip')].map((c) => c.textContent);"), (Json{"교직원 회의"}));
}

TEST_F(Page, RealChatTurnWithAnAgentOnThisPc) {
  real({"chat_find", "chat_list", "chat_load", "chat_send", "outputs_keep"});
  const fs::path work = work_folder();
  agent(testing::read_file(fs::path(VELLUMAR_AGENT_SCRIPTS) / "claude_answer.sh"));
  tab("chat");
  WAIT("document.getElementById('c-modname').textContent === '자동'");
  EXPECT_EQ(js("return document.getElementById('c-cwd').title;"), work.string());
  click(by_id("c-in"));
  probe::type("안녕");
  probe::key("Return");
  WAIT("document.getElementById('c-log').textContent.includes('안녕하세요, 선생님.') && document.getElementById('c-send').textContent === '보내기'");
  EXPECT_NE(testing::read_file(work / "stdin.txt").find("안녕"), std::string::npos);
  // The saved conversation is listed and draws again from the file.
  WAIT("document.getElementById('c-hist').options.length === 2");
  click(by_id("c-new"));
  WAIT("document.querySelector('#c-log .starter')");
  (void)js("const h = document.getElementById('c-hist'); h.value = h.options[1].value; h.dispatchEvent(new Event('change'));");
  WAIT("document.getElementById('c-log').textContent.includes('안녕하세요, 선생님.')");
  EXPECT_TRUE(js("return [...document.querySelectorAll('#c-log .bub.me')].some((b) => b.textContent === '안녕');").get<bool>());
}

// Found in the window: an agent that ended without a word gave an empty bubble and a green DONE.
TEST_F(Page, RealChatTurnThatEndsWithoutAWordSaysSo) {
  real({"chat_find", "chat_list", "chat_send"});
  work_folder();
  agent("#!/bin/sh\ncat > /dev/null\nexit 0\n");
  tab("chat");
  WAIT("document.getElementById('c-modname').textContent === '자동'");
  click(by_id("c-in"));
  probe::type("정리해 줘");
  probe::key("Return");
  WAIT("document.querySelectorAll('#c-log .bub.ai').length === 1 && document.getElementById('c-send').textContent === '보내기'");
  Json r = js(R"(const b = document.querySelector('#c-log .bub.ai');
                 return [b.textContent.trim(), [...document.querySelectorAll('#c-trace li')].some((l) => l.textContent.includes('DONE'))];)");
  EXPECT_NE(r[0], "") << "an empty bubble";
  EXPECT_EQ(r[1], false) << "a turn that gave nothing is marked done";
  shot("chat-no-answer");
}

void drive_index(const fs::path& file, const std::vector<std::tuple<int, int, std::string, bool>>& items) {
  fs::create_directories(file.parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  std::string sql =
      "create table items(stable_id integer primary key, local_title text, is_folder integer, mime_type text,"
      " modified_date integer, trashed integer default 0, is_tombstone integer default 0);"
      "create table stable_parents(item_stable_id integer, parent_stable_id integer);";
  for (const auto& [id, parent, title, folder] : items) {
    sql += "insert into items(stable_id, local_title, is_folder, mime_type, modified_date) values(" + std::to_string(id) +
           ", '" + title + "', " + (folder ? "1" : "0") + ", '" +
           (folder ? "application/vnd.google-apps.folder" : "text/plain") + "', 1700000000000);";
    if (parent) sql += "insert into stable_parents values(" + std::to_string(id) + ", " + std::to_string(parent) + ");";
  }
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST_F(Page, RealSecondBrainMapsTheDrivesIndex) {
  real({"drive_map"});
  fs::create_directories(home() / "내 드라이브");
  drive_index(dirs().local / "Google" / "DriveFS" / "1234567" / "metadata_sqlite_db",
              {{1, 0, "My Drive", true}, {2, 1, "2026학년도 교무", true}, {3, 2, "학년 협의", true}, {4, 3, "회의록.hwpx", false}});
  tab("brain");
  WAIT("typeof brain === 'object' && brain && brain.layout() && brain.layout().pts.filter((n) => n.kind === 'folder').length === 3");
  (void)js("brain.focusFolder(2);");
  WAIT(by_text("#brain-info button", "탐색기에서 열기"));
  click(by_text("#brain-info button", "탐색기에서 열기"));
  auto opened = await_calls("drive_open", 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["path"], (home() / "내 드라이브" / "2026학년도 교무" / "학년 협의").string());
}

// Found in the window: "AI 로 양식 만들기" joined the forms folder and the name with a backslash.
TEST_F(Page, RealSchoolDbListsWhatWasAddedAndMakesAFormInItsFolder) {
  real({"refs_list", "refs_put", "refs_remove", "refs_form_dir", "db_organized", "skills_list"});
  tab("db");
  const std::string refs_tab = "[...document.querySelectorAll('#db-tabs button')].find((b) => b.textContent.startsWith('자료'))";
  WAIT(refs_tab);
  click(refs_tab);
  click(by_id("db-name"));
  TYPE_INTO("db-name", "학교 누리집");
  click(by_id("db-url"));
  TYPE_INTO("db-url", "https://haenamdong.es.kr");
  click(by_id("db-add"));
  WAIT("document.getElementById('db-자료').textContent.includes('학교 누리집')");
  click(by_text("#db-tabs button", "양식"));
  click(by_id("db-make-name"));
  TYPE_INTO("db-make-name", "현장체험학습 계획서");
  click(by_id("db-make"));
  WAIT("!document.getElementById('modal').hidden");
  click(by_id("modal-yes"));
  auto sent = await_calls("chat_send", 1);
  ASSERT_EQ(sent.size(), 1u);
  const fs::path forms = workspace::forms_dir(workspace::data_dir());
  EXPECT_NE(sent[0]["message"].get<std::string>().find((forms / "현장체험학습 계획서 양식.hwpx").string() + " 에 저장해"),
            std::string::npos)
      << sent[0]["message"];
}

TEST_F(Page, RealAiConnectionCheckOnAPcWithoutAgents) {
  real({"check", "setup_plan"});
  ASSERT_TRUE(probe::reload());
  tab("install");
  WAIT("document.getElementById('hero-title').textContent !== 'AI 연결을 살펴보는 중입니다'");
  EXPECT_EQ(js("return document.getElementById('hero-title').textContent;"), "이 PC 에서 AI 프로그램을 찾지 못했습니다");
  WAIT("document.getElementById('in-msg').textContent !== ''");
  EXPECT_EQ(js("return document.getElementById('in-run').disabled;"), true);
}

// Found in the window: the page drew the old plain-text records from `plain_find`, which never
// said why a record stayed; only the scripted reply had the note.
TEST_F(Page, RealPlainSecretsSayWhyAnOldAddressStays) {
  real({"plain_find", "plain_import", "calendar_list"});
  fs::create_directories(home() / ".noctila" / "data");
  std::ofstream(home() / ".noctila" / "data" / "settings.json")
      << R"({"calendars": [{"name": "옛 주소", "url": "http://cal.example/a.ics"}]})";
  ASSERT_TRUE(probe::reload());
  tab("setup");
  click("document.querySelector('#snav button[data-pane=calendar]')");
  WAIT("document.getElementById('pl-list').children.length === 1");
  const std::string row = "return document.querySelector('#pl-list li').textContent;";
  EXPECT_NE(js(row).get<std::string>().find("평문"), std::string::npos);
  EXPECT_NE(js(row).get<std::string>().find("옛 주소: https:// 로 시작하는 iCal 주소를 넣어 주세요."), std::string::npos) << js(row);
  click(by_id("pl-import"));
  WAIT("!document.getElementById('pl-import').disabled && document.querySelector('#pl-list li')");
  EXPECT_NE(js(row).get<std::string>().find("옛 주소: https:// 로 시작하는 iCal 주소를 넣어 주세요."), std::string::npos) << js(row);
}

// Found in the window: the e-mail typed in the wizard's second step was never saved.
TEST_F(Page, RealWizardKeepsTheEmailTyped) {
  real({"onboard_get", "me_save", "me_get"});
  ASSERT_TRUE(probe::reload());
  WAIT("!document.getElementById('wiz').hidden");
  (void)js("wzGo(2);");
  WAIT("wz.step === 2");
  click(by_id("w-email"));
  TYPE_INTO("w-email", "sky@school.kr");
  click(by_id("w-next"));
  WAIT("wz.step === 3");
  EXPECT_EQ(workspace::profile_load(dirs().roaming).account, "sky@school.kr");
  click(by_id("w-skip"));
  WAIT("document.getElementById('wiz').hidden");
}

}  // namespace
}  // namespace vellumar::app

int main(int argc, char** argv) {
  using namespace vellumar;
  ::testing::InitGoogleTest(&argc, argv);
  vellumar::testing::TempDir home;
  for (const char* v : {"USERPROFILE", "APPDATA", "LOCALAPPDATA", "VELLUMAR_DATA", "WAYLAND_DISPLAY"})
    platform::unset_env(v);
  platform::set_env("HOME", home.path().string());
  platform::set_env("XDG_CONFIG_HOME", (home.path() / "config").string());
  platform::set_env("XDG_DATA_HOME", (home.path() / "data").string());
  platform::set_env("XDG_CACHE_HOME", (home.path() / "cache").string());
  platform::set_env("VELLUMAR_TEST_VAULT", (home.path() / "vault").string());
  // Where the real chat looks for the agents' programs, and the Drive's own folder.
  platform::set_env("VELLUMAR_TEST_CHAT_DIR", (home.path() / "agents").string());
  platform::set_env("VELLUMAR_DRIVE", (home.path() / "내 드라이브").string());
  // The virtual display has no graphics card: painting through GL there is Mesa's software GL
  // compiling its shaders on the processor, which on a busy machine held the first frame for
  // 11 to 27 s, past the waits below. The engine's own processor painter draws the same page
  // through the same layers in about a second.
  platform::set_env("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
  app::backend().reset();
  std::atomic<int> result{1};
  std::thread tests([&] {
    auto ok = platform::probe::attach(std::chrono::seconds(60));
    if (!ok) std::fprintf(stderr, "%s\n", ok.error().c_str());
    result = ok ? RUN_ALL_TESTS() : 1;
    platform::webview_quit(0);
  });
  std::vector<std::string> args{argv[0]};
  const int code = app::run_desktop(args, app::backend().table(), app::DesktopOptions{.assets = &app::ui_assets()});
  tests.join();
  return code != 0 ? code : result.load();
}

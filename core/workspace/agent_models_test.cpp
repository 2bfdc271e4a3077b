/*
 * Tests the model-name rule, the reading of the Antigravity program's list, its ten-minute cache,
 * and the choice of Codex models from a cache file. The Antigravity tests start a fake program
 * whose answer comes from one file and whose runs are counted in another, so a test can tell a
 * cached list from a fresh one. Time is moved by hand through the run's clock, not waited for.
 * Because the cache belongs to the whole process, the fixture empties it before and after each
 * test. The Codex tests start no program; they write the JSON file and read back the choice.
 */
#include "core/workspace/agent_models.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/fake_program.h"
#include "testsupport/process_state.h"
#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::process_gone;
using testing::read_file;
using testing::write_file;

// The length limit is tried on both sides: 80 letters pass, 81 do not. A hyphen is refused only in
// front, where a command line would take the name for an option, so "x-" passes and "-x" does not.
// The Korean name fails because its bytes are not ASCII.
TEST(ModelNameTest, ValidNames) {
  struct Case { std::string name; bool valid; };
  const Case cases[] = {
      {std::string(80, 'a'), true}, {std::string(81, 'a'), false}, {"gemini-4-neon-high", true},
      {"a.b_c-D9", true},           {"-x", false},                  {"x-", true},
      {"", false},                  {"a b", false},                 {"a/b", false},
      {"a:b", false},               {"모델", false},                {"a\tb", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_model_name(c.name), c.valid) << c.name;
}

// Only the first tab of a line divides it, so "label\twith tab" stays one label. Spaces and the
// "\r" around both halves are dropped before the id is checked. The heading "ID\tLABEL" is kept,
// since "ID" meets the name rule, while "model id" fails on its space. The last line counts
// without a newline, and its lone byte 0xFF, which is not UTF-8, comes back as the three bytes of
// U+FFFD.
TEST(AgyOutputTest, LinesWithATabAndAValidIdBecomePairs) {
  std::string out =
      "ID\tLABEL\n"
      "model id\tHeader with a space\n"
      "  gemini-4-neon-high \t  Neon High  \r\n"
      "\n"
      "no tab here\n"
      "gemini-4-hydrogen-low\t\n"
      "bad/id\tx\n"
      "gemini-4-x\tlabel\twith tab\n"
      "last\t\xFF";
  EXPECT_EQ(parse_agy_models(out), (std::vector<AgyModel>{{"ID", "LABEL"},
                                                          {"gemini-4-neon-high", "Neon High"},
                                                          {"gemini-4-hydrogen-low", ""},
                                                          {"gemini-4-x", "label\twith tab"},
                                                          {"last", "\xEF\xBF\xBD"}}));
}

class AgyModelsTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    // A list left in the process-wide cache by another test would be returned here without the
    // fake being started.
    agy_models_forget();
    agy_ = AgentProgram{root() / "bin" / testing::program_file_name("agy"), "Antigravity (제미나이)", true,
                        AgentKind::Antigravity};
    testing::place_fake_program(agy_.path, testing::play_step(fs::path(VELLUMAR_TESTDATA) / "fake_agy.play"));
    set_env("FAKE_AGY_LOG", log().string());
    set_env("FAKE_AGY_OUT", answer().string());
    set_env("FAKE_AGY_HANG", std::nullopt);
    set_env("CLAUDECODE", std::nullopt);
    // Reads elapsed_ at each call, so a test moves the clock by assigning to it; until then time
    // stands still at start_.
    run_.now = [this] { return start_ + elapsed_; };
  }
  void TearDown() override {
    agy_models_forget();
    TempHomeTest::TearDown();
  }
  fs::path log() const { return root() / "agy.log"; }
  fs::path answer() const { return root() / "agy.out"; }
  // Counts the newlines in the fake's log, which gives the number of runs as long as each run adds
  // one line.
  size_t runs() const {
    std::string text = read_file(log());
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  std::vector<std::string> ids(const std::vector<AgyModel>& models) {
    std::vector<std::string> out;
    for (const auto& m : models) out.push_back(m.id);
    return out;
  }

  AgentProgram agy_;
  AgyModelsRun run_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration elapsed_{};
};

// Age is compared in whole seconds: 599.999 s counts as 599 and the two-model list is reused,
// though the answer file already holds another. At 600 s the program is asked again.
TEST_F(AgyModelsTest, ListIsReusedFor599SecondsAndAskedAgainAt600) {
  write_file(answer(), "gemini-4-neon-high\tNeon\ngemini-4-hydrogen-low\tLow\n");
  EXPECT_EQ(ids(agy_models(agy_, run_)), (std::vector<std::string>{"gemini-4-neon-high", "gemini-4-hydrogen-low"}));
  EXPECT_EQ(runs(), 1u);
  write_file(answer(), "gemini-4-neon-medium\tMedium\n");
  elapsed_ = 599s + 999ms;
  EXPECT_EQ(agy_models(agy_, run_).size(), 2u);
  EXPECT_EQ(runs(), 1u);
  elapsed_ = 600s;
  EXPECT_EQ(ids(agy_models(agy_, run_)), (std::vector<std::string>{"gemini-4-neon-medium"}));
  EXPECT_EQ(runs(), 2u);

  // An empty answer leaves the older list in place and is asked again next time.
  write_file(answer(), "");
  // The cache was last filled at 600 s, so it is now 700 s old. Both calls ask the program, which
  // brings the count from 2 to 4; had the first empty answer been cached, it would stay at 3.
  elapsed_ = 1300s;
  EXPECT_TRUE(agy_models(agy_, run_).empty());
  EXPECT_TRUE(agy_models(agy_, run_).empty());
  EXPECT_EQ(runs(), 4u);
}

TEST_F(AgyModelsTest, EmptyAnswerIsNeverCached) {
  // This line has no tab, so it parses to an empty list although the program did write something.
  write_file(answer(), "no models here\n");
  EXPECT_TRUE(agy_models(agy_, run_).empty());
  EXPECT_TRUE(agy_models(agy_, run_).empty());
  EXPECT_EQ(runs(), 2u);
}

TEST_F(AgyModelsTest, ProgramThatCannotStartGivesNothing) {
  AgentProgram missing = agy_;
  missing.path = root() / "nowhere" / "agy";
  EXPECT_TRUE(agy_models(missing, run_).empty());
}

TEST_F(AgyModelsTest, SilentProgramIsStoppedWithItsTreeAtTheTimeLimit) {
  write_file(answer(), "gemini-4-neon-high\tNeon\n");
  fs::path pid_file = root() / "grandchild.pid";
  set_env("FAKE_AGY_HANG", pid_file.string());
  // The limit passes once the program has started its grandchild, however slowly the two
  // start: the run's clock stands still until the grandchild's process id is written, and from
  // then on each look at it is an hour later.
  run_.now = [&, t = start_]() mutable {
    std::error_code ec;
    // For a file that is not there, file_size returns the largest possible number, which is also
    // above 0. The error code is what keeps the clock still until the file exists.
    if (fs::file_size(pid_file, ec) > 0 && !ec) t += 1h;
    return t;
  };
  run_.time_limit = 30s;
  // The real clock is used here, because the run's own clock jumps by hours. Ending well before
  // the fake's own wait shows that the program was stopped and did not finish by itself.
  auto began = std::chrono::steady_clock::now();
  EXPECT_TRUE(agy_models(agy_, run_).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - began, 200s) << "the program's own wait is 300 s";
  int pid = std::atoi(read_file(pid_file).c_str());
  // atoi gives 0 for text that is not a number, and 0 is no process to look for.
  ASSERT_GT(pid, 0);
  bool gone = false;
  // The grandchild may vanish a little after the call returns, so it is looked for up to 100
  // times, 50 ms apart, about 5 s in all.
  for (int i = 0; i < 100 && !gone; ++i, std::this_thread::sleep_for(50ms)) gone = process_gone(pid);
  EXPECT_TRUE(gone) << "the grandchild " << pid << " still runs";

  set_env("FAKE_AGY_HANG", std::nullopt);
  // Puts back the clock that stands still; the one above would go on jumping an hour at each look
  // and pass the limit again.
  run_.now = [this] { return start_ + elapsed_; };
  EXPECT_EQ(agy_models(agy_, run_).size(), 1u) << "a stopped run is not cached";
}

TEST_F(AgyModelsTest, ProgramRunsWithoutTheNestingVariables) {
  // Set in this process after SetUp cleared it, so a child would inherit it unless the call takes
  // it out.
  set_env("CLAUDECODE", "1");
  write_file(answer(), "gemini-4-neon-high\tNeon\n");
  EXPECT_EQ(ids(agy_models(agy_, run_)), std::vector<std::string>{"gemini-4-neon-high"});
}

TEST_F(AgyModelsTest, DefaultsFollowThePreferenceTables) {
  struct Case { const char* answer; AgyDefaults want; };
  // In the second answer the main model stands between two light ones, so position in the list
  // does not settle which is main. "gemini-3" is in neither table and gives no default.
  const Case cases[] = {
      {"gemini-4-neon-medium\t\ngemini-4-hydrogen-medium\t\n", {"gemini-4-neon-medium", "gemini-4-hydrogen-medium"}},
      {"gemini-4-hydrogen-low\t\ngemini-4-neon-high\t\ngemini-4-hydrogen-medium\t\n",
       {"gemini-4-neon-high", "gemini-4-hydrogen-low"}},
      {"gemini-3\tOld\n", {std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The clock does not move between cases, so without this the first case's list would answer
    // the others too.
    agy_models_forget();
    write_file(answer(), c.answer);
    EXPECT_EQ(default_agy_model(agy_, run_), c.want);
  }
  AgentProgram ide = agy_;
  // The kind stays Antigravity; the file name alone makes this the launcher, and the unchanged run
  // count shows that no list was asked for.
  ide.path = agy_.path.parent_path() / "antigravity-ide.cmd";
  ide.answers = false;
  size_t before = runs();
  EXPECT_EQ(default_agy_model(ide, run_), AgyDefaults{});
  EXPECT_EQ(runs(), before) << "the IDE launcher is never run";
}

class CodexModelsTest : public testing::TempHomeTest {
 protected:
  void cache(const std::string& text) { write_file(home() / ".codex" / "models_cache.json", text); }
};

TEST_F(CodexModelsTest, MissingOrMalformedCacheGivesNothing) {
  EXPECT_FALSE(preferred_codex_model(home()));
  EXPECT_FALSE(codex_models(home()));
  // Each text fails one step later than the one before: not JSON, no object at the top, "models"
  // not an array, and entries that are not objects, even when one is the wanted slug as a bare
  // string.
  for (const char* text : {"not json", "[]", R"({"models":{}})", R"({"models":[1,"gpt-6.2-sol"]})"}) {
    cache(text);
    EXPECT_FALSE(preferred_codex_model(home())) << text;
    EXPECT_FALSE(codex_models(home())) << text;
  }
}

// Visibility plays no part here: a hidden model still counts as listed. The slug must match whole
// and in its exact case, so "gpt-6.2" does not stand for "gpt-6.2-sol".
TEST_F(CodexModelsTest, PreferredModelOnlyWhenListed) {
  cache(R"({"models":[{"slug":"gpt-6.2-sol","visibility":"hide"}]})");
  EXPECT_EQ(preferred_codex_model(home()), "gpt-6.2-sol");
  EXPECT_TRUE(codex_model_listed(home(), "gpt-6.2-sol"));
  EXPECT_FALSE(codex_model_listed(home(), "GPT-6.2-sol"));
  cache(R"({"models":[{"slug":"gpt-6.2"}]})");
  EXPECT_FALSE(preferred_codex_model(home()));
}

// The first choice wins by being listed at all, even with visibility "none" and against a model of
// priority 0. The other models need visibility "list", in that exact case, and a sign of being
// quick: a word such as "mini" or "luna" in the slug, or "fast", "easier" or "simpler" in the
// texts. Case matters in the slug but not in the texts, so "A FAST one" counts and "MINI" does
// not. Priority 98 beats a missing one, which is read as 99.
TEST_F(CodexModelsTest, LightModelChoice) {
  struct Case { const char* what; const char* models; std::optional<std::string> want; };
  const Case cases[] = {
      {"first choice at once", R"([{"slug":"a-mini","visibility":"list","priority":0},{"slug":"gpt-6.1-terra","visibility":"none"}])",
       "gpt-6.1-terra"},
      {"lower priority wins", R"([{"slug":"m5","visibility":"list","description":"A FAST one","priority":5},
                                  {"slug":"m3","visibility":"list","display_name":"Fast","priority":3}])", "m3"},
      {"equal priority keeps the earlier", R"([{"slug":"e1","visibility":"list","description":"easier","priority":2},
                                               {"slug":"e2","visibility":"list","description":"simpler","priority":2}])", "e1"},
      {"not listed never chosen", R"([{"slug":"x-mini","visibility":"List","priority":0}])", std::nullopt},
      {"missing priority is 99", R"([{"slug":"p","visibility":"list","description":"fast"},
                                     {"slug":"q-luna","visibility":"list","priority":98}])", "q-luna"},
      {"fraction counts as 99", R"([{"slug":"p-mini","visibility":"list","priority":1.5},
                                    {"slug":"q-mini","visibility":"list","priority":99}])", "p-mini"},
      {"slug words are case-sensitive", R"([{"slug":"MINI","visibility":"list"}])", std::nullopt},
      {"unusable slugs are never offered", R"([{"slug":"bad mini","visibility":"list","priority":0},
                                              {"slug":"-mini","visibility":"list","priority":0},
                                              {"slug":"ok-mini","visibility":"list","priority":7}])", "ok-mini"},
      {"no quick model", R"([{"slug":"big","visibility":"list","description":"strong"}])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cache(std::string(R"({"models":)") + c.models + "}");
    EXPECT_EQ(codex_models(home()), c.want);
  }
}

}  // namespace
}  // namespace vellumar::workspace

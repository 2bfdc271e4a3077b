#include "core/chat/usage_limits.h"

#include <gtest/gtest.h>

#include "core/chat/conversation.h"
#include "platform/env.h"
#include "testsupport/fake_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::chat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vellumar::testing::read_file;
using workspace::AgentKind;

const fs::path kData = VELLUMAR_TESTDATA;

}  // namespace

void PrintTo(const UsageLimits& limits, std::ostream* os) { *os << usage_limits_json(limits); }

namespace {

TEST(ClaudeResetText, ReadsMonthDayAndClock) {
  struct Case {
    std::string raw, want;
  } cases[] = {
      {"5pm", "17:00"},
      {"Dec 5, 4:30pm", "12. 5. 16:30"},
      {"12am", "00:00"},
      {"12pm", "12:00"},
      {"Jan 10 9:05am", "1. 10. 09:05"},
      {"10th Dec, 9am", "10th Dec, 9am"},
      {"Dec 10th, 9am", "Dec 10th, 9am"},
      {"5, 4pm", "5, 4pm"},
      {"x:30pm", "x:30pm"},
      {"Dec 5", "Dec 5"},
      {"tomorrow", "tomorrow"},
  };
  for (const auto& c : cases) EXPECT_EQ(claude_reset_text(c.raw), c.want) << c.raw;
}

TEST(ClaudeUsage, ReadsTheFirstResultsUsageLines) {
  UsageLimits got = parse_claude_usage(read_file(kData / "claude_usage.jsonl"));
  EXPECT_EQ(got, (UsageLimits{{{"", "5시간", 12.5, "17:00", ""},
                               {"", "이번 주", 40, "12. 5. 16:30", ""},
                               {"", "이번 주 Opus", 100, "", "opus"},
                               {"", "Extra usage", 0, "10th Dec, 9am", ""}},
                              ""}));
  struct Case {
    std::string out, note;
  } notes[] = {
      {"", "한도를 읽지 못했습니다"},
      {R"({"type":"result","result":"Please /login first"})", "로그인이 풀려 한도를 읽지 못했습니다"},
      {R"({"type":"result","result":"Invalid API key · Please run /Log In"})", "로그인이 풀려 한도를 읽지 못했습니다"},
      {R"({"type":"result","result":"/usage is only for subscriptions"})", "이 계정은 한도 정보를 주지 않습니다"},
      {"no json\n", "이 계정은 한도 정보를 주지 않습니다"},
  };
  for (const auto& c : notes) EXPECT_EQ(parse_claude_usage(c.out), (UsageLimits{{}, c.note})) << c.out;
}

class UsageReadoutTest : public vellumar::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    // Reset times are shown in local time; fix the zone so the figures are known (Seoul, in the
    // form Windows' C runtime reads too).
    set_env("TZ", "KST-9");
    fs::create_directories(root() / "bin");
  }
  workspace::KnownDirs dirs() { return {home(), roaming(), local()}; }
  workspace::AgentProgram program(AgentKind kind, const std::string& name) {
    namespace t = vellumar::testing;
    fs::path to = t::place_fake_program(root() / "bin" / t::program_file_name(name),
                                        t::play_step(kData / "usage_agent.play"));
    return {to, "x", true, kind};
  }
};

TEST_F(UsageReadoutTest, AgyQuotaGroupsFromTheFirstLineWithBars) {
  set_env("FAKE_STREAM", (kData / "agy_usage.jsonl").string());
  UsageLimits got = read_usage_limits(dirs(), program(AgentKind::Antigravity, "agy"));
  EXPECT_EQ(got, (UsageLimits{{{"Gemini", "이번 주", 75, "12. 5. 16:30", "gemini auto"},
                               {"Gemini", "5시간", 0, "", "gemini auto"},
                               {"Claude·GPT", "daily", 100, "", "claude gpt"},
                               {"Other", "", (1.0 - 0.9) * 100.0, "", ""}},
                              ""}));
  fs::path ran_in = conversations_dir(dirs());
  std::string args = read_file(ran_in / "args.bin");
  EXPECT_EQ(args, std::string("-p\0/usage\0--output-format\0stream-json\0", 38));
  EXPECT_EQ(parse_agy_usage(""), (UsageLimits{{}, "한도를 읽지 못했습니다"}));
  EXPECT_EQ(parse_agy_usage("{\"event\":\"init\"}\n"), (UsageLimits{{}, "한도를 읽지 못했습니다"}));
}

TEST_F(UsageReadoutTest, ResetTimesInEveryStampFormReadAsLocalTime) {
  struct Case {
    std::string stamp, want;
  } cases[] = {
      {"2026-12-05T07:30:00Z", "12. 5. 16:30"},
      {"2026-12-05T16:30:00.250+09:00", "12. 5. 16:30"},
      {"2026-12-05t07:30:00.123456789z", "12. 5. 16:30"},
      {"2026-01-01T00:05:00-03:00", "1. 1. 12:05"},
      {"2026-12-05", ""},
      {"2026-12-05T07:30:00Z trailing", ""},
      {"1970-01-02T00:00:00Z", ""},
  };
  for (const auto& c : cases) {
    std::string line = R"({"event":"command_result","command":{"data":{"groups":[{"name":"g","buckets":[{"remaining_fraction":0.5,"reset_time":")" +
                       c.stamp + R"("}]}]}}})";
    auto got = parse_agy_usage(line);
    ASSERT_EQ(got.bars.size(), 1u) << c.stamp;
    EXPECT_EQ(got.bars[0].resets, c.want) << c.stamp;
  }
}

TEST_F(UsageReadoutTest, ClaudeRunsWithVerboseInTheConversationsFolder) {
  set_env("FAKE_STREAM", (kData / "claude_usage.jsonl").string());
  UsageLimits got = read_usage_limits(dirs(), program(AgentKind::Claude, "claude"));
  EXPECT_EQ(got.bars.size(), 4u);
  EXPECT_EQ(read_file(conversations_dir(dirs()) / "args.bin"),
            std::string("-p\0/usage\0--output-format\0stream-json\0--verbose\0", 48));
}

TEST_F(UsageReadoutTest, NotesWhenNothingCanBeRead) {
  EXPECT_EQ(read_usage_limits(dirs(), {root() / "bin" / "codex", "Codex (GPT)", true, AgentKind::Codex}),
            (UsageLimits{{}, "Codex 는 남은 한도를 여기서 보여 드리지 못합니다"}));
  EXPECT_EQ(read_usage_limits(dirs(), {root() / "bin" / "antigravity-ide", "x", false, AgentKind::Antigravity}),
            (UsageLimits{{}, "Antigravity 앱만 있어 한도는 그 앱에서 보세요"}));
  EXPECT_EQ(read_usage_limits(dirs(), {root() / "bin" / "missing", "x", true, AgentKind::Claude}),
            (UsageLimits{{}, "한도를 읽지 못했습니다"}));
}

TEST_F(UsageReadoutTest, AProgramStillRunningAtTheLimitIsEndedAndItsOutputRead) {
  set_env("FAKE_STREAM", (kData / "claude_usage.jsonl").string());
  set_env("FAKE_SLEEP", "30000");
  auto start = std::chrono::steady_clock::now();
  UsageLimits got = read_usage_limits(dirs(), program(AgentKind::Claude, "claude"), 1s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(got.bars.size(), 4u);
}

TEST_F(UsageReadoutTest, AHelperThatHoldsTheOutputIsNotWaitedForPastTheAgentsEnd) {
  set_env("FAKE_STREAM", (kData / "claude_usage.jsonl").string());
  namespace t = vellumar::testing;
  fs::path claude = t::place_fake_program(root() / "bin" / t::program_file_name("claude"),
                                          t::play_step(kData / "usage_helper_agent.play"));
  auto start = std::chrono::steady_clock::now();
  UsageLimits got = read_usage_limits(dirs(), {claude, "x", true, AgentKind::Claude});
  // The helper holds the output for a minute, well past the limit of 40 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_EQ(got.bars.size(), 4u);
  const int helper = std::atoi(read_file(conversations_dir(dirs()) / "helper.pid").c_str());
  ASSERT_GT(helper, 0);
  platform::kill_process_tree(helper);
}

TEST(UsageLimitsJson, KeysInOrder) {
  EXPECT_EQ(usage_limits_json({{{"Gemini", "5시간", 12.5, "17:00", "gemini auto"}}, ""}),
            R"({"bars":[{"group":"Gemini","name":"5시간","used":12.5,"resets":"17:00","scope":"gemini auto"}],"note":""})");
}

TEST(PlanModelNote, OnlyAFreeOrMissingPlanIsUnavailable) {
  using Note = std::pair<bool, std::string>;
  EXPECT_EQ(plan_model_note(std::nullopt), (Note{true, ""}));
  for (const char* word : {"", "free", "none"}) EXPECT_EQ(plan_model_note(word), (Note{false, "유료 요금제"})) << word;
  for (const char* word : {"Free", "pro", "max"}) EXPECT_EQ(plan_model_note(word), (Note{true, ""})) << word;
}

}  // namespace
}  // namespace vellumar::chat

#include "core/chat/conversation.h"

#include <algorithm>
#include <regex>

#include <gtest/gtest.h>

#include "testsupport/temp_home.h"

namespace vellumar::chat {
namespace {

namespace fs = std::filesystem;
using vellumar::testing::read_file;
using vellumar::testing::write_file;
using workspace::AgentKind;

TEST(SafeId, AcceptsOnlyShortPlainIds) {
  struct Case {
    std::string id;
    bool ok;
  } cases[] = {
      {"abcd-12_", true},          {std::string(100, 'a'), true}, {"abc-123", false},
      {std::string(101, 'a'), false}, {"abcd 1234", false},        {"abcd.1234", false},
      {"abcd\\1234", false},       {"abcd가1234", false},          {"../../etc/x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_safe_id(c.id), c.ok) << c.id;
}

TEST(NewConversationId, HasTheLayoutOfAVersion4Uuid) {
  std::regex layout("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-a[0-9a-f]{3}-[0-9a-f]{12}$");
  std::string a = new_conversation_id(), b = new_conversation_id();
  EXPECT_TRUE(std::regex_match(a, layout)) << a;
  EXPECT_TRUE(is_safe_id(a));
  EXPECT_NE(a, b);
}

TEST(ConversationTitle, JoinsWordsAndCutsAt40Characters) {
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "가";
  struct Case {
    std::string in, want;
  } cases[] = {
      {"  가정통신문\n\t만들기  ", "가정통신문 만들기"},
      {"a\u3000b\u00a0c", "a b c"},
      {" \n\t ", ""},
      {forty, forty},
      {forty + "나", forty + "…"},
  };
  for (const auto& c : cases) EXPECT_EQ(conversation_title(c.in), c.want) << c.in;
}

class ConversationStoreTest : public vellumar::testing::TempHomeTest {
 protected:
  workspace::KnownDirs dirs() { return {home(), roaming(), local()}; }
  fs::path folder() { return roaming() / "VELLUMAR" / "대화"; }
};

TEST_F(ConversationStoreTest, ANewConversationIsWrittenWithEveryKey) {
  Conv c = new_conversation(AgentKind::Codex);
  EXPECT_EQ(c.created, c.updated);
  EXPECT_TRUE(std::regex_match(c.created, std::regex(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$)")));
  c.created = c.updated = "2026-03-02 08:30";
  c.id = "conv-0001";
  ASSERT_TRUE(save_conversation(dirs(), c));
  EXPECT_EQ(read_file(folder() / "conv-0001.json"),
            "{\n"
            "  \"id\": \"conv-0001\",\n"
            "  \"ai\": \"codex\",\n"
            "  \"session\": null,\n"
            "  \"title\": \"\",\n"
            "  \"created\": \"2026-03-02 08:30\",\n"
            "  \"updated\": \"2026-03-02 08:30\",\n"
            "  \"msgs\": []\n"
            "}");
}

TEST_F(ConversationStoreTest, RoundTripsAndMasksTextsButNotIdsOrTimes) {
  Conv c;
  c.id = "conv-round-1";
  c.ai = AgentKind::Antigravity;
  c.session = "agy-session-1";
  c.title = "제목 sk-ant-abcdefghijklmnopqr";
  c.created = "2026-03-02 08:30";
  c.updated = "2026-03-02 08:31";
  c.msgs = {{"me", "내 키는 ghp_abcdefghijklmnopqrst 입니다", {}, {}, std::nullopt, "2026-03-02 08:30"},
            {"ai", "답", {"Read a.md", "Bearer abcdefgh1234"}, {"Bash"}, "실패 xoxb-1234567890-abc", "2026-03-02 08:30"}};
  Conv before = c;
  ASSERT_TRUE(save_conversation(dirs(), c));
  EXPECT_EQ(c, before);

  auto loaded = load_conversation(dirs(), "conv-round-1");
  ASSERT_TRUE(loaded);
  Conv want = c;
  want.title = "제목 〔가림〕";
  want.msgs[0].text = "내 키는 〔가림〕 입니다";
  want.msgs[1].tools[1] = "〔가림〕";
  want.msgs[1].error = "실패 〔가림〕";
  EXPECT_EQ(*loaded, want);
  std::string file = read_file(folder() / "conv-round-1.json");
  EXPECT_NE(file.find("\"tools\": [\n"), std::string::npos);
  EXPECT_NE(file.find("\"denied\": [],\n"), std::string::npos);
  EXPECT_NE(file.find("\"error\": null,\n"), std::string::npos);

  // Saving again replaces the file and leaves no temporary file behind.
  ASSERT_TRUE(save_conversation(dirs(), c));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

TEST_F(ConversationStoreTest, RefusesUnsafeIdsOnEveryPath) {
  Conv c;
  c.id = "../evil";
  EXPECT_EQ(save_conversation(dirs(), c), Result<void>(fail("대화 번호가 이상합니다")));
  EXPECT_FALSE(conversation_path(dirs(), "../evil-12"));
  EXPECT_FALSE(load_conversation(dirs(), "../evil-12"));
  EXPECT_FALSE(fs::exists(roaming() / "VELLUMAR"));
}

TEST_F(ConversationStoreTest, ReadsLenientlyButRefusesWhatIsNotOurs) {
  const std::string minimal = R"({"id":"inside-id","ai":"claude","title":"t","created":"c","updated":"u"})";
  struct Case {
    const char* what;
    std::string text;
    bool readable;
  } cases[] = {
      {"minimal", minimal, true},
      {"extra keys and null session",
       R"({"id":"x","ai":"codex","session":null,"title":"","created":"c","updated":"u","extra":1,
           "msgs":[{"role":"me","text":"t","at":"a","error":null,"more":[]}]})", true},
      {"byte-order mark", "\xEF\xBB\xBF" + minimal, false},
      {"no updated", R"({"id":"x","ai":"claude","title":"t","created":"c"})", false},
      {"unknown agent", R"({"id":"x","ai":"gemini","title":"t","created":"c","updated":"u"})", false},
      {"key twice", R"({"id":"x","id":"y","ai":"claude","title":"t","created":"c","updated":"u"})", false},
      {"key twice in a message",
       R"({"id":"x","ai":"claude","title":"t","created":"c","updated":"u","msgs":[{"role":"me","role":"ai","text":"t","at":"a"}]})", false},
      {"session not text", R"({"id":"x","ai":"claude","session":5,"title":"t","created":"c","updated":"u"})", false},
      {"tools not texts",
       R"({"id":"x","ai":"claude","title":"t","created":"c","updated":"u","msgs":[{"role":"me","text":"t","at":"a","tools":[1]}]})", false},
      {"message without at",
       R"({"id":"x","ai":"claude","title":"t","created":"c","updated":"u","msgs":[{"role":"me","text":"t"}]})", false},
      {"not an object", "[]", false},
      {"broken bytes", "{\"id\":\"x\xff\",\"ai\":\"claude\",\"title\":\"t\",\"created\":\"c\",\"updated\":\"u\"}", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_conversation(c.text).has_value(), c.readable) << c.what;

  // The file's name is the conversation's identity: content naming another id is not this one.
  write_file(folder() / "file-name-1.json", minimal);
  EXPECT_FALSE(load_conversation(dirs(), "file-name-1"));
  auto named = minimal;
  named.replace(named.find("inside-id"), 9, "file-name-1");
  write_file(folder() / "file-name-1.json", named);
  auto loaded = load_conversation(dirs(), "file-name-1");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->id, "file-name-1");
  EXPECT_TRUE(loaded->msgs.empty());
  EXPECT_FALSE(loaded->session);
}

TEST_F(ConversationStoreTest, ListsOnlyReadableJsonFiles) {
  EXPECT_TRUE(list_conversations(dirs()).empty());
  auto conv = [](std::string id, std::string updated) {
    return R"({"id":")" + id + R"(","ai":"claude","title":"T )" + id + R"(","created":"c","updated":")" +
           updated + R"("})";
  };
  write_file(folder() / "aaaa-0001.json", conv("aaaa-0001", "2026-03-02 09:00"));
  write_file(folder() / "not a safe name.json", conv("bbbb-0002", "2026-03-01 09:00"));
  write_file(folder() / "bbbb-0002.json", conv("aaaa-0001", "2026-03-01 09:00"));  // names another
  write_file(folder() / "cccc-0003.json.tmp", conv("cccc-0003", "x"));
  write_file(folder() / "dddd-0004.JSON", conv("dddd-0004", "x"));
  write_file(folder() / "eeee-0005.json", "\xEF\xBB\xBF" + conv("eeee-0005", "x"));
  write_file(folder() / "ffff-0006.json", R"({"id":"ffff-0006","ai":"gemini","title":"","created":"c","updated":"u"})");
  write_file(folder() / "noextension", conv("gggg-0007", "x"));
  fs::create_directories(folder() / "hhhh-0008.json");
  // Our own layout with a long conversation: the head alone is read.
  Conv big;
  big.id = "iiii-0009";
  big.title = "긴 대화";
  big.created = big.updated = "2026-03-03 10:00";
  big.msgs.push_back({"ai", std::string(200000, 'a'), {}, {}, std::nullopt, "2026-03-03 10:00"});
  std::string big_text = conversation_json(big);
  write_file(folder() / "iiii-0009.json", big_text);
  // Members before "msgs" that break off, or break the rules, leave a file out.
  write_file(folder() / "jjjj-0010.json", big_text.substr(0, big_text.find("\"updated\"")));
  std::string head_twice = conv("kkkk-0011", "u");
  head_twice.insert(1, R"("title":"again",)");
  write_file(folder() / "kkkk-0011.json", head_twice);
  write_file(folder() / "llll-0012.json", R"({"id":"llll-0012","ai":"claude","title":["t"],"created":"c","updated":"u"})");
  write_file(folder() / "mmmm-0013.json", R"({"id":"mmmm-0013","ai":"claude","title":"t","created":"c","session":7,"updated":"u"})");
  write_file(folder() / "nnnn-0014.json", "{\"id\":\"nnnn-0014\",\"ai\":\"claude\",\"title\":\"\xff\",\"created\":\"c\",\"updated\":\"u\"}");
  // Members in another order still read, messages first included.
  write_file(folder() / "oooo-0015.json",
             R"({"msgs":[{"x":{"y":[1,2]}}],"updated":"u2","session":null,"title":"뒤","created":"c","ai":"codex","id":"oooo-0015"})");

  auto items = list_conversations(dirs());
  std::sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.id < b.id; });
  EXPECT_EQ(items, (std::vector<ConvListItem>{{"aaaa-0001", AgentKind::Claude, "T aaaa-0001", "2026-03-02 09:00"},
                                              {"iiii-0009", AgentKind::Claude, "긴 대화", "2026-03-03 10:00"},
                                              {"oooo-0015", AgentKind::Codex, "뒤", "u2"}}));
}

}  // namespace
}  // namespace vellumar::chat

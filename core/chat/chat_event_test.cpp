#include "core/chat/chat_event.h"

#include <gtest/gtest.h>

namespace vellumar::chat {
namespace {

TEST(ChatEvent, SerialisesTagFirstAndFieldsInOrder) {
  struct Case {
    ChatEvent event;
    std::string json;
  } cases[] = {
      {ev::Session{"s1"}, R"({"t":"session","id":"s1"})"},
      {ev::Text{"가\n"}, R"({"t":"text","d":"가\n"})"},
      {ev::Tool{"Read", "a.md"}, R"({"t":"tool","name":"Read","hint":"a.md"})"},
      {ev::Denied{"Bash", ""}, R"({"t":"denied","name":"Bash","hint":""})"},
      {ev::Agent{"id1", "docs", "task"}, R"({"t":"agent","id":"id1","name":"docs","task":"task"})"},
      {ev::Sub{"id1", "Write", "h"}, R"({"t":"sub","id":"id1","name":"Write","hint":"h"})"},
      {ev::Back{"id1"}, R"({"t":"back","id":"id1"})"},
      {ev::Usage{18446744073709551615u, 2}, R"({"t":"usage","input":18446744073709551615,"output":2})"},
      {done_ok(), R"({"t":"done","ok":true,"error":null})"},
      {done_error(""), R"({"t":"done","ok":false,"error":""})"},
      {done_error("실패"), R"({"t":"done","ok":false,"error":"실패"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(chat_event_json(c.event), c.json);
}

TEST(ChatEvent, PayloadCarriesTheConversationFirst) {
  EXPECT_EQ(chat_event_payload("conv-1234", ev::Back{"x"}),
            R"({"conv":"conv-1234","ev":{"t":"back","id":"x"}})");
  // Broken bytes from an agent do not stop the event.
  EXPECT_EQ(chat_event_json(ev::Text{"a\xff"}), "{\"t\":\"text\",\"d\":\"a\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace vellumar::chat

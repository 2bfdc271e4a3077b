#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/chat/agy_stream.h"
#include "core/chat/chat_test_print.h"
#include "core/chat/claude_stream.h"
#include "core/chat/codex_stream.h"
#include "core/chat/stream_fields.h"

namespace vellumar::chat {
namespace {

using nlohmann::json;
using Events = std::vector<ChatEvent>;

struct Case {
  const char* what;
  std::string line;
  Events want;
};

void check(std::vector<ChatEvent> (*reader)(const json&), const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    json v = json::parse(c.line, nullptr, false);
    ASSERT_FALSE(v.is_discarded()) << c.what;
    EXPECT_EQ(reader(v), c.want) << c.what;
  }
}

TEST(ClaudeStream, ReadsEachLineByItself) {
  std::string long_prompt(150, 'p');
  check(parse_claude_stream, {
      {"not an object", "[1,2]", {}},
      {"init without id", R"({"type":"system","subtype":"init","session_id":""})", {}},
      {"other system line", R"({"type":"system","subtype":"hook","session_id":"abc"})", {}},
      {"tool input delta", R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{"}}})", {}},
      {"delta of a sub-agent", R"({"type":"stream_event","parent_tool_use_id":"toolu_9","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"x"}}})", {}},
      {"delta kept as is", R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"  sk-ant-abcdefghijklmnopqr "}}})",
       {ev::Text{"  sk-ant-abcdefghijklmnopqr "}}},
      {"task without kind, blank description",
       R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t1","name":"Agent","input":{"description":"  ","prompt":")" + long_prompt + R"("}}]}})",
       {ev::Agent{"t1", "하위 에이전트", std::string(120, 'p')}}},
      {"task with nothing", R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t1","name":"Task","input":{}}]}})",
       {ev::Agent{"t1", "하위 에이전트", ""}}},
      {"content not an array", R"({"type":"assistant","message":{"content":"hi"}})", {}},
      {"result of a sub-agent's call", R"({"type":"user","parent_tool_use_id":"t1","message":{"content":[{"type":"tool_result","tool_use_id":"t2"}]}})", {}},
      {"result without id", R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":""}]}})", {}},
      {"result without usage or is_error", R"({"type":"result","subtype":"success"})", {done_ok()}},
      {"failed result names its subtype", R"({"type":"result","subtype":"error_max_turns","is_error":true,"result":""})",
       {done_error("error_max_turns")}},
      {"failed result with nothing", R"({"type":"result","is_error":true})", {done_error("오류")}},
      {"failed result is masked", R"({"type":"result","is_error":true,"result":"bad key sk-abcdefghijklmnop1234"})",
       {done_error("bad key 〔가림〕")}},
      {"is_error not a boolean", R"({"type":"result","is_error":"true"})", {done_ok()}},
      {"unknown type", R"({"type":"rate_limit_event"})", {}},
  });
}

TEST(ToolSummary, TakesTheFirstKnownStringKey) {
  struct S {
    std::string input, want;
  } cases[] = {
      {R"({"command":"ls","path":"C:\\a"})", "C:\\a"},
      {R"({"title":""})", ""},
      {R"({"file_path":5,"Url":"https://x"})", "https://x"},
      {R"({"Path":"a","path":"b"})", "b"},
      {R"({"other":"x"})", ""},
      {R"("text")", ""},
      {R"({"command":")" + std::string(300, 'c') + R"("})", std::string(120, 'c')},
      {R"({"command":"curl -H 'Authorization: Bearer abcdefgh1234'"})", "curl -H 'Authorization: 〔가림〕'"},
  };
  for (const auto& c : cases) EXPECT_EQ(tool_summary(json::parse(c.input)), c.want) << c.input;
}

TEST(CodexStream, ReadsEachLineByItself) {
  check(parse_codex_stream, {
      {"empty thread id", R"({"type":"thread.started","thread_id":""})", {}},
      {"empty message", R"({"type":"item.completed","item":{"type":"agent_message","text":""}})", {}},
      {"long command", R"({"type":"item.completed","item":{"type":"command_execution","command":")" + std::string(500, 'x') + R"("}})",
       {ev::Tool{"명령", std::string(120, 'x')}}},
      {"web search", R"({"type":"item.completed","item":{"type":"web_search","query":"급식 식단"}})", {ev::Tool{"웹 찾기", "급식 식단"}}},
      {"file change", R"({"type":"item.completed","item":{"type":"file_change","changes":[]}})", {ev::Tool{"파일 고침", ""}}},
      {"tool call", R"({"type":"item.completed","item":{"type":"mcp_tool_call","server":"hwpx","tool":"write","status":"completed","arguments":{"title":"계획서"}}})",
       {ev::Tool{"hwpx·write", "계획서"}}},
      {"tool call not approved", R"({"type":"item.completed","item":{"type":"mcp_tool_call","server":"law","tool":"search","status":"failed","result":{"content":[{"text":"  user cancelled: not approved \nmore"}]}}})",
       {ev::Denied{"law·search", "user cancelled: not approved"}}},
      {"tool call failed", R"({"type":"item.completed","item":{"type":"mcp_tool_call","server":"law","tool":"search","status":"failed"}})",
       {ev::Tool{"law·search", "실패: "}}},
      {"turn without usage", R"({"type":"turn.completed"})", {done_ok()}},
      {"turn failed", R"({"type":"turn.failed","error":{"message":"quota"}})", {done_error("quota")}},
      {"error without message", R"({"type":"error"})", {done_error("")}},
  });
}

TEST(AgyStream, ReadsEachLineByItself) {
  check(parse_agy_stream, {
      {"error joins both messages", R"({"event":"error","message":"","error":{"message":"not logged in"}})", {done_error("not logged in")}},
      {"result with status only", R"({"event":"result","result":{"status":"CANCELLED"}})", {done_error("CANCELLED")}},
      {"result with nothing", R"({"event":"result","result":{"status":""}})", {done_error("오류")}},
      {"result with response", R"({"event":"result","result":{"status":"FAILED","error":" ","response":" 답 없음 "}})", {done_error("답 없음")}},
      {"response done without delta", R"({"event":"step_update","step_update":{"step_type":"agent_response","state":"DONE","text_delta":"","usage":{"input_tokens":1,"output_tokens":2}}})",
       {ev::Usage{1, 2}}},
      {"tool step running", R"({"event":"step_update","step_update":{"step_type":"view_file","state":"RUNNING","tool_info":{"parameters":{"AbsolutePath":"a"}}}})", {}},
      {"tool step done", R"({"event":"step_update","step_update":{"step_type":"view_file","state":"DONE","tool_info":{"parameters":{"AbsolutePath":"C:\\a.md"}}}})",
       {ev::Tool{"view_file", "C:\\a.md"}}},
      {"mcp call without server", R"({"event":"step_update","step_update":{"step_type":"call_mcp_tool","state":"DONE","input":{"ToolName":"x"}}})",
       {ev::Tool{"call_mcp_tool", ""}}},
      {"sub-agent without ids", R"({"event":"step_update","step_update":{"step_type":"invoke_subagent","state":"DONE","tool_info":{"parameters":{"prompt":"조사"}}}})",
       {ev::Agent{"invoke_subagent", "하위 에이전트", "조사"}, ev::Back{"invoke_subagent"}}},
      {"sub-agent with id", R"({"event":"step_update","step_update":{"step_type":"invoke_subagent","state":"DONE","step_id":"s7","tool_info":{"parameters":{"subagent_name":"collect","task":"모으기"}}}})",
       {ev::Agent{"s7", "collect", "모으기"}, ev::Back{"s7"}}},
      {"failed for permission", R"({"event":"step_update","step_update":{"step_type":"run_command","status":"ERROR","error":{"message":"permission denied by user\nsecond"}}})",
       {ev::Denied{"run_command", "permission denied by user"}}},
      {"failed otherwise", R"({"event":"step_update","step_update":{"step_type":"run_command","state":"ERROR","text":"exit 1"}})",
       {ev::Tool{"run_command", "실패: exit 1"}}},
      {"user input", R"({"event":"step_update","step_update":{"step_type":"user_input","state":"DONE"}})", {}},
  });
}

}  // namespace
}  // namespace vellumar::chat

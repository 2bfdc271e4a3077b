// Stands in for the desktop program in the tests of how a turn ends: runs one chat turn on a
// worker thread, as the window's command pool does, until the test kills it outright.
//   turn_host <agent program> <work folder>
#include <thread>

#include "core/chat/chat_turn.h"

namespace chat = vellumar::chat;

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  chat::ChatTurn turn;
  turn.program.path = argv[1];
  turn.program.label = vellumar::workspace::agent_label(vellumar::workspace::AgentKind::Claude);
  turn.program.answers = true;
  turn.work_dir = argv[2];
  turn.message = std::string_view("안녕하세요");
  turn.no_answer_limit = 600;
  std::thread worker([&] { chat::run_chat_turn(turn, {}, [](chat::ChatEvent) {}); });
  worker.join();
  return 0;
}

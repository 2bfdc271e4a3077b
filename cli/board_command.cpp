#include "cli/board_command.h"

namespace vellumar::cli {

// STUB: stands in until the status board lands.
CommandReply run_board(const std::vector<std::string>&) {
  return reply_fail("상황판 명령은 아직 이 판에 없습니다");
}

}  // namespace vellumar::cli

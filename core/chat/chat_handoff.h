#pragma once
// The message handed over to the Antigravity IDE when only its launcher was found.
#include "core/chat/chat_turn.h"

namespace vellumar::chat {

void run_handoff_turn(const ChatTurn& turn, const ChatSink& sink);

}  // namespace vellumar::chat

#pragma once
// Readable chat events in test failure messages.
#include <ostream>

#include "core/chat/chat_event.h"

namespace vellumar::chat::ev {

inline void PrintTo(const ChatEvent& event, std::ostream* os) { *os << chat_event_json(event); }

}  // namespace vellumar::chat::ev

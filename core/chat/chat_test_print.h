#pragma once
// Readable chat events in test failure messages.
#include <ostream>
#include <type_traits>

#include "core/chat/chat_event.h"

namespace vellumar::chat::ev {

template <class T>
  requires std::is_constructible_v<ChatEvent, const T&>
void PrintTo(const T& event, std::ostream* os) {
  *os << chat_event_json(ChatEvent(event));
}

}  // namespace vellumar::chat::ev

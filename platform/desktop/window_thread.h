#pragma once
// Shared by the GTK stand-ins: whether the display is open and how to reach its thread.
#include <functional>

namespace vellumar::platform::gtk {

bool ready();
void mark_ready();
// Runs `task` on the window thread and waits for it; false when there is no window thread.
bool run_and_wait(const std::function<void()>& task);

}  // namespace vellumar::platform::gtk

#pragma once
// Desktop notifications and the window's call for attention (libnotify and the GTK urgency
// hint here; toasts and the taskbar flash on Windows).
#include <string_view>

#include "platform/result.h"

namespace vellumar::platform {

// Shows one notification under the application's identifier. `body_markup` is already escaped
// for markup (&, <, > and "); the title is plain text. The error is the system's description.
[[nodiscard]] Result<void> show_notification(std::string_view app_id, std::string_view title,
                                             std::string_view body_markup);

// Marks the native window as wanting attention until it comes to the front; a null window is
// skipped silently.
void flash_window(void* native_window);

}  // namespace vellumar::platform

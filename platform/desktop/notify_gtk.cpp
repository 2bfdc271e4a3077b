#include <mutex>
#include <string>

#include <gtk/gtk.h>
#include <libnotify/notify.h>

#include "platform/desktop/window_thread.h"
#include "platform/notify.h"

namespace vellumar::platform {
namespace {

gboolean clear_urgency(GtkWidget* window, GdkEvent*, gpointer) {
  gtk_window_set_urgency_hint(GTK_WINDOW(window), FALSE);
  return FALSE;
}

}  // namespace

Result<void> show_notification(std::string_view app_id, std::string_view title,
                               std::string_view body_markup) {
  static std::mutex mu;
  std::lock_guard lock(mu);
  if (!notify_is_initted() && !notify_init(std::string(app_id).c_str()))
    return fail("알림을 띄우지 못했습니다: 알림 서비스를 열 수 없습니다");
  NotifyNotification* n = notify_notification_new(std::string(title).c_str(),
                                                  std::string(body_markup).c_str(), nullptr);
  GError* error = nullptr;
  bool shown = notify_notification_show(n, &error);
  g_object_unref(n);
  if (!shown) {
    std::string text = error ? error->message : "알 수 없는 오류";
    if (error) g_error_free(error);
    return fail("알림을 띄우지 못했습니다: " + text);
  }
  return {};
}

void flash_window(void* native_window) {
  if (!native_window || !gtk::ready()) return;
  GtkWidget* window = static_cast<GtkWidget*>(native_window);
  auto flash = [window] {
    if (gtk_window_is_active(GTK_WINDOW(window))) return;
    if (!g_object_get_data(G_OBJECT(window), "vellumar-urgency")) {
      g_signal_connect(window, "focus-in-event", G_CALLBACK(clear_urgency), nullptr);
      g_object_set_data(G_OBJECT(window), "vellumar-urgency", GINT_TO_POINTER(1));
    }
    gtk_window_set_urgency_hint(GTK_WINDOW(window), TRUE);
  };
  gtk::run_and_wait(flash);
}

}  // namespace vellumar::platform

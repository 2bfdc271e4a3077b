#include <memory>

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "platform/desktop/window_thread.h"
#include "platform/tray.h"

namespace vellumar::platform {
namespace {

struct ItemData {
  std::function<void(const std::string&)> on_menu;
  std::string id;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* item = static_cast<ItemData*>(data);
  if (item->on_menu) item->on_menu(item->id);
}

}  // namespace

Result<void> tray_create(const TrayOptions& options) {
  if (!gtk::ready()) return fail("알림 영역 아이콘을 만들지 못했습니다: 화면이 없습니다");
  AppIndicator* indicator = app_indicator_new(options.id.c_str(), "application-x-executable",
                                              APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!indicator) return fail("알림 영역 아이콘을 만들지 못했습니다");
  app_indicator_set_title(indicator, options.tooltip.c_str());
  GtkWidget* menu = gtk_menu_new();
  for (const TrayItem& item : options.items) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.label.c_str());
    if (!widget) return fail("알림 영역 메뉴를 만들지 못했습니다");
    // Lives as long as the menu, which lives as long as the program.
    auto* data = new ItemData{options.on_menu, item.id};
    g_signal_connect(widget, "activate", G_CALLBACK(on_activate), data);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    if (item.id == options.activate_item)
      app_indicator_set_secondary_activate_target(indicator, widget);
  }
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

}  // namespace vellumar::platform

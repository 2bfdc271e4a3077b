#include <gtk/gtk.h>

#include "platform/desktop/window_thread.h"
#include "platform/dialogs.h"

namespace vellumar::platform {
namespace {

constexpr const char* kNoDisplay = "파일 고르기 창을 띄우지 못했습니다: 화면이 없습니다";

// Runs one chooser on the window thread; the chosen paths, empty when cancelled.
Result<std::vector<std::filesystem::path>> choose(const PickOptions& options,
                                                  GtkFileChooserAction action, bool many) {
  std::vector<std::filesystem::path> chosen;
  bool ran = gtk::run_and_wait([&] {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        options.title.c_str(), options.owner ? GTK_WINDOW(options.owner) : nullptr, action,
        "취소", GTK_RESPONSE_CANCEL, "고르기", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, many);
    if (options.start) gtk_file_chooser_set_current_folder(chooser, options.start->c_str());
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      GSList* names = gtk_file_chooser_get_filenames(chooser);
      for (GSList* n = names; n; n = n->next) {
        chosen.emplace_back(static_cast<char*>(n->data));
        g_free(n->data);
      }
      g_slist_free(names);
    }
    gtk_widget_destroy(dialog);
  });
  if (!ran) return fail(kNoDisplay);
  return chosen;
}

std::optional<std::filesystem::path> first(std::vector<std::filesystem::path> paths) {
  if (paths.empty()) return std::nullopt;
  return std::move(paths.front());
}

}  // namespace

Result<std::optional<std::filesystem::path>> pick_file(const PickOptions& options) {
  return first(TRY(choose(options, GTK_FILE_CHOOSER_ACTION_OPEN, false)));
}

Result<std::vector<std::filesystem::path>> pick_files(const PickOptions& options) {
  return choose(options, GTK_FILE_CHOOSER_ACTION_OPEN, true);
}

Result<std::optional<std::filesystem::path>> pick_folder(const PickOptions& options) {
  return first(TRY(choose(options, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, false)));
}

}  // namespace vellumar::platform

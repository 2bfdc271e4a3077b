#include <atomic>
#include <future>
#include <memory>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/desktop/window_thread.h"
#include "platform/webview.h"

namespace vellumar::platform {
namespace {

std::atomic<bool> g_ready{false};
WebviewOptions* g_options = nullptr;  // kept for the life of the window
GtkWidget* g_window = nullptr;
GtkWidget* g_view = nullptr;
int g_exit_code = 0;

struct Task {
  std::function<void()> fn;
};

gboolean run_task(gpointer data) {
  std::unique_ptr<Task> task(static_cast<Task*>(data));
  task->fn();
  return G_SOURCE_REMOVE;
}

std::string header_value(const WebResponse& r, const char* name) {
  for (const auto& [k, v] : r.headers)
    if (g_ascii_strcasecmp(k.c_str(), name) == 0) return v;
  return {};
}

void on_scheme(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  WebResponse r = g_options->serve(uri ? uri : "");
  GBytes* bytes = g_bytes_new(r.body.data(), r.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(r.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  std::string type = header_value(r, "Content-Type");
  if (!type.empty()) webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [k, v] : r.headers) soup_message_headers_append(headers, k.c_str(), v.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  std::string message = text ? text : "";
  g_free(text);
  if (g_options->on_message) g_options->on_message(message);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) {
  return g_options->on_close_request && g_options->on_close_request() ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer) {
  g_window = nullptr;
  g_view = nullptr;
  gtk_main_quit();
}

// Only the program's own scheme is shown in the window, so no other page reaches the bridge.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitURIRequest* req = webkit_navigation_action_get_request(
      webkit_navigation_policy_decision_get_navigation_action(nav));
  const char* uri = webkit_uri_request_get_uri(req);
  std::string prefix = g_options->scheme + ":";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri &&
      g_str_has_prefix(uri, prefix.c_str()))
    return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

bool g_drag_inside = false;
bool g_dropping = false;

void send_drag(const char* type, const std::vector<std::string>& paths = {}) {
  if (g_options->on_drag) g_options->on_drag(type, paths);
}

gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer) {
  if (!g_drag_inside) {
    g_drag_inside = true;
    send_drag("over");
  }
  return FALSE;  // the view goes on with its own handling
}

void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer) {
  if (!g_drag_inside) return;
  g_drag_inside = false;
  if (!g_dropping) send_drag("leave");
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer) {
  g_dropping = true;
  return FALSE;
}

// Data also arrives while the files are only hovering; only the one after a drop counts.
void on_drag_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                  gpointer) {
  if (!g_dropping) return;
  g_dropping = false;
  g_drag_inside = false;
  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(data)) {
    for (gchar** u = uris; *u; ++u)
      if (gchar* file = g_filename_from_uri(*u, nullptr, nullptr)) {
        paths.emplace_back(file);
        g_free(file);
      }
    g_strfreev(uris);
  }
  send_drag("drop", paths);
}

void on_title(GObject*, GParamSpec*, gpointer) {
  if (!g_options->on_title || !g_view) return;
  const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(g_view));
  g_options->on_title(title ? title : "");
}

}  // namespace

namespace gtk {
bool ready() { return g_ready.load(); }
void mark_ready() { g_ready.store(true); }
bool run_and_wait(const std::function<void()>& task) {
  if (!ready()) return false;
  if (g_main_context_is_owner(g_main_context_default())) {
    task();
    return true;
  }
  std::promise<void> done;
  run_on_window_thread([&] {
    task();
    done.set_value();
  });
  done.get_future().wait();
  return true;
}
}  // namespace gtk

Result<void> webview_init() {
  if (!gtk_init_check(nullptr, nullptr)) return fail("화면(디스플레이)을 열지 못했습니다");
  // The window thread owns the default main context from here on.
  g_main_context_acquire(g_main_context_default());
  gtk::mark_ready();
  return {};
}

Result<void> webview_open(const WebviewOptions& options) {
  g_options = new WebviewOptions(options);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, g_options->scheme.c_str(), on_scheme, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, g_options->scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, g_options->scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string signal = "script-message-received::" + g_options->message_name;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), nullptr);
  if (!webkit_user_content_manager_register_script_message_handler(content,
                                                                   g_options->message_name.c_str()))
    return fail("창의 명령 통로를 만들지 못했습니다");
  WebKitUserScript* script = webkit_user_script_new(
      g_options->bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  g_view = webkit_web_view_new_with_user_content_manager(content);
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(g_view));
  webkit_settings_set_enable_javascript(settings, TRUE);
  g_signal_connect(g_view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(g_view, "notify::title", G_CALLBACK(on_title), nullptr);
  g_signal_connect(g_view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
  g_signal_connect(g_view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
  g_signal_connect(g_view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
  g_signal_connect(g_view, "drag-data-received", G_CALLBACK(on_drag_data), nullptr);

  g_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(g_window), g_options->title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(g_window), g_options->width, g_options->height);
  GdkGeometry hints{};
  hints.min_width = g_options->min_width;
  hints.min_height = g_options->min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(g_window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(g_window), g_view);
  g_signal_connect(g_window, "delete-event", G_CALLBACK(on_delete), nullptr);
  g_signal_connect(g_window, "destroy", G_CALLBACK(on_destroy), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(g_view), g_options->start_url.c_str());
  gtk_widget_show_all(g_window);
  return {};
}

int webview_run() {
  gtk_main();
  return g_exit_code;
}

void webview_quit(int code) {
  run_on_window_thread([code] {
    g_exit_code = code;
    if (g_window) gtk_widget_destroy(g_window);  // its destroy handler ends the loop
    else gtk_main_quit();
  });
}

void webview_eval(std::string script) {
  run_on_window_thread([script = std::move(script)] {
    if (g_view)
      webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(g_view), script.c_str(),
                                          static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
  });
}

void run_on_window_thread(std::function<void()> task) {
  g_idle_add(run_task, new Task{std::move(task)});
}

void webview_show() {
  if (!g_window) return;
  gtk_widget_show(g_window);
  gtk_window_deiconify(GTK_WINDOW(g_window));
  gtk_window_present(GTK_WINDOW(g_window));
}

void webview_hide() {
  if (g_window) gtk_widget_hide(g_window);
}

void* webview_native() { return g_window; }

}  // namespace vellumar::platform

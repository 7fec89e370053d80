// The yardsticks for zarnwick's start-up: a bare GTK 3 window with a WebKitGTK web view, sized
// like zarnwick's main window. Without arguments it loads an empty page and stamps the first
// frame drawn after the load. With `--page <folder> <answers.json>` it loads zarnwick's own page
// bundle from that folder under the same scheme and answers every page call at once from the
// answers file (command name to reply value, null for any other), then stamps the page's
// start-up marker: the page's own cost with a backend that costs nothing. Prints the same stamps
// as the zarnwick probe (load event, then the paint) and exits at once.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "first_paint.hpp"
#include "platform/webview/webview.hpp"

namespace {

using zarnwick::bench::startup::print_stamp;

std::string g_page_folder;
std::map<std::string, std::string> g_answers;  // command name to the reply value's JSON
const char* g_await = zarnwick::bench::startup::kAwaitNextFrame;

void painted(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    std::fprintf(stderr, "bare window: %s\n", error ? error->message : "script failed");
    std::_Exit(1);
  }
  print_stamp("PAINTED");
  std::_Exit(0);
}

void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  static bool seen = false;
  if (event != WEBKIT_LOAD_FINISHED || seen) return;
  seen = true;
  print_stamp("LOADED");
  webkit_web_view_call_async_javascript_function(view, g_await, -1, nullptr, nullptr, nullptr, nullptr,
                                                 &painted, nullptr);
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* mime_of(const std::string& path) {
  auto ends = [&](const char* tail) { return path.size() >= std::strlen(tail) && path.ends_with(tail); };
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".woff2")) return "font/woff2";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  std::string bytes = read_all(g_page_folder + path);
  auto* copy = static_cast<char*>(g_memdup2(bytes.data(), bytes.size()));
  GInputStream* stream = g_memory_input_stream_new_from_data(copy, static_cast<gssize>(bytes.size()), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(bytes.size()), mime_of(path));
  g_object_unref(stream);
}

gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* cmd = jsc_value_object_get_property(message, "cmd");
  char* name = cmd ? jsc_value_to_string(cmd) : nullptr;
  auto it = name ? g_answers.find(name) : g_answers.end();
  std::string envelope =
      "{\"ok\":true,\"value\":" + (it == g_answers.end() ? std::string("null") : it->second) + "}";
  g_free(name);
  if (cmd) g_object_unref(cmd);
  // As zarnwick answers: the envelope's JSON text.
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), envelope.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

// The answers file: one line per command, the name, a tab, and the reply value as JSON.
void read_answers(const std::string& path) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (auto tab = line.find('\t'); tab != std::string::npos)
      g_answers[line.substr(0, tab)] = line.substr(tab + 1);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool page = argc == 4 && std::string(argv[1]) == "--page";
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(window, 1280, 800);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_maximize(window);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (page) {
    g_page_folder = argv[2];
    read_answers(argv[3]);
    g_await = zarnwick::bench::startup::kAwaitStartupMarker;
    webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "zarnwick", &serve, nullptr,
                                           nullptr);
    g_signal_connect(content, "script-message-with-reply-received::zarnwick", G_CALLBACK(&answer), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "zarnwick", nullptr);
  }
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  // The page draws as zarnwick draws it: the same compositing choice.
  namespace wv = zarnwick::platform::webview;
  if (page && !wv::gl_compositing_pays(wv::dri_entries()))
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view, "load-changed", G_CALLBACK(&load_changed), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(&gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  if (page)
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "zarnwick://localhost/index.html");
  else
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!DOCTYPE html><html><head></head><body></body></html>",
                              nullptr);
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_main();
  return 0;
}

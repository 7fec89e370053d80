// The yardstick for zarnwick's start-up: a bare GTK 3 window with a WebKitGTK web view, sized
// like zarnwick's main window, loading an empty page. Prints the same stamps as the zarnwick
// probe (load event, then the next frame drawn) and exits at once.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

#include "first_paint.hpp"

namespace {

using zarnwick::bench::startup::print_stamp;

void painted(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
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
  const char* body = zarnwick::bench::startup::kAwaitNextFrame;
  webkit_web_view_call_async_javascript_function(view, body, -1, nullptr, nullptr, nullptr, nullptr, &painted, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(window, 1280, 800);
  gtk_window_set_decorated(window, FALSE);
  gtk_window_maximize(window);
  GtkWidget* view = webkit_web_view_new();
  g_signal_connect(view, "load-changed", G_CALLBACK(&load_changed), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(&gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!DOCTYPE html><html><head></head><body></body></html>", nullptr);
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_main();
  return 0;
}

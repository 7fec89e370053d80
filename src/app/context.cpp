/*
 * Assembles the value from which the web view application is built: one frameless main window, the
 * page's security policy, the embedded assets and the icon. build_app_context fills it in, and
 * build_app_context_on_thread runs that on a pthread with a chosen stack size. Both threads use
 * one heap object, and the join is what lets the caller read it once it is complete.
 */
#include "app/context.hpp"

#include <pthread.h>

#include <memory>

namespace zarnwick::app {

namespace wv = platform::webview;

wv::CspPolicy content_security_policy() {
  return {
      {"default-src", {"'self'"}},
      {"connect-src", {"'self'", "ipc:", "http://ipc.localhost"}},
      {"img-src", {"'self'", "data:", "blob:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"script-src", {"'self'"}},
      {"font-src", {"'self'", "data:"}},
  };
}

wv::AppContext build_app_context() {
  wv::WindowConfig main;
  main.label = std::string(kMainWindowLabel);
  main.url = "index.html";
  main.title = std::string(kProductName);
  main.width = 1280;
  main.height = 800;
  main.min_width = 900;
  main.min_height = 600;
  main.maximized = true;
  main.decorations = false;
  main.resizable = true;
  main.focus = true;
  main.visible = true;

  wv::AppContext context;
  context.product_name = std::string(kProductName);
  context.version = std::string(kVersion);
  context.identifier = std::string(kIdentifier);
  context.windows.push_back(std::move(main));
  context.csp = content_security_policy();
  // The context holds just the table's address, so the table has to outlive it.
  context.assets = &embedded_assets();
  context.window_icon = wv::Icon{32, 32, window_icon_rgba()};
  return context;
}

namespace {

void* build_app_context_thread_main(void* out) {
  *static_cast<wv::AppContext*>(out) = build_app_context();
  return nullptr;
}

}  // namespace

std::expected<wv::AppContext, std::string> build_app_context_on_thread() {
  auto context = std::make_unique<wv::AppContext>();
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int rc = pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread{};
  // rc keeps the first failure, so a refused stack size also reaches the error return and no
  // thread is joined that was not created.
  if (rc == 0) rc = pthread_create(&thread, &attributes, &build_app_context_thread_main, context.get());
  pthread_attr_destroy(&attributes);
  if (rc != 0) return std::unexpected("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  return std::move(*context);
}

}  // namespace zarnwick::app

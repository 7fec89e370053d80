// The GTK 3 + WebKitGTK 4.1 backend of the framework.
#include "platform/webview/webview.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>
#include <sys/random.h>

#include <cstdio>
#include <thread>

namespace zarnwick::platform::webview {

Json reply_envelope(bool ok, Json value) {
  Json envelope = Json::object();
  envelope["ok"] = ok;
  envelope[ok ? "value" : "error"] = std::move(value);
  return envelope;
}

namespace {

std::string own_url(std::string_view path) {
  std::string url(kOrigin);
  if (!path.starts_with('/')) url += '/';
  url += path;
  return url;
}

bool is_own_url(const char* uri) {
  if (!uri) return false;
  std::string_view u(uri);
  std::string origin(kOrigin);
  return u == origin || u.starts_with(origin + "/");
}

// A random text for one window, never shown to the page.
std::string random_token() {
  unsigned char bytes[16] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string out;
  for (unsigned char b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

// Runs in the top frame only, before any of its own scripts: the postMessage of this frame's
// handler prototype adds the window's token to every call. A frame inside the page has a
// prototype of its own without it, so the program can tell the top frame's calls from all
// others. The prototype lives as long as the frame's global object; the handler's JS wrapper
// does not (it is collected and made anew, without any property set on it). The token stays in
// this closure and the message is built with define semantics, so no setter sees it.
std::string top_frame_script(std::string_view handler, std::string_view token) {
  return fmt::format(R"js((() => {{
  const own = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.{0};
  if (!own) return;
  const prototype = Object.getPrototypeOf(own);
  const post = prototype.postMessage;
  const apply = Reflect.apply;
  const frame = "{1}";
  Object.defineProperty(prototype, "postMessage", {{
    value: function postMessage(message) {{
      return apply(post, this, [message !== null && typeof message === "object" ? {{ ...message, frame }} : message]);
    }},
    writable: true,
    enumerable: true,
    configurable: true,
  }});
}})();)js",
                     handler, token);
}

class GtkApp;

class GtkAppWindow final : public Window {
 public:
  GtkAppWindow(GtkApp& app, const WindowConfig& config);
  ~GtkAppWindow() override;

  const std::string& label() const override { return label_; }
  void focus() override {
    gtk_window_present(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  }
  void minimize() override { gtk_window_iconify(window_); }
  void toggle_maximize() override {
    if (gtk_window_is_maximized(window_)) gtk_window_unmaximize(window_);
    else gtk_window_maximize(window_);
  }
  bool is_maximized() const override { return gtk_window_is_maximized(window_); }
  void close() override { gtk_window_close(window_); }

  WebKitWebView* view() const { return view_; }
  bool closed() const { return window_ == nullptr; }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self) { static_cast<GtkAppWindow*>(self)->close(); }

  void handle_call(std::string name, Json args, std::function<void(bool, Json)> reply);
  bool window_service(std::string_view operation, Json& result);

  GtkApp& app_;
  std::string label_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::string frame_token_ = random_token();
  // The last mouse press, from which a window move starts.
  struct Press {
    guint button = 0;
    gint x = 0, y = 0;
    guint32 time = 0;
  } press_;
};

class GtkApp final : public Application {
 public:
  GtkApp(AppContext context, CallHandler handler, SetupHook setup, Options options)
      : context_(std::move(context)), handler_(std::move(handler)), setup_(std::move(setup)),
        options_(std::move(options)), gui_thread_(std::this_thread::get_id()) {}
  ~GtkApp() override {
    windows_.clear();
    if (web_context_) g_object_unref(web_context_);
  }

  bool start(std::string& error) {
    WebKitWebsiteDataManager* data = nullptr;
    if (!options_.storage_dir.empty()) {
      std::string cache = (options_.cache_dir.empty() ? options_.storage_dir / "cache" : options_.cache_dir).string();
      data = webkit_website_data_manager_new("base-data-directory", options_.storage_dir.c_str(),
                                             "base-cache-directory", cache.c_str(), nullptr);
    } else {
      data = webkit_website_data_manager_new(nullptr);
    }
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    std::string scheme(kScheme);
    webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), &GtkApp::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    if (options_.automation) {
      webkit_web_context_set_automation_allowed(web_context_, TRUE);
      g_signal_connect(web_context_, "automation-started", G_CALLBACK(&GtkApp::on_automation_started), this);
    }
    if (context_.windows.empty()) {
      error = "the application context has no window";
      return false;
    }
    for (const auto& config : context_.windows) windows_.push_back(std::make_unique<GtkAppWindow>(*this, config));
    return true;
  }

  int run() override {
    if (setup_) {
      auto hook = std::move(setup_);
      hook(*this);
    }
    if (open_windows_ > 0) gtk_main();
    return 0;
  }

  Window* window(std::string_view label) override {
    for (auto& w : windows_)
      if (w->label() == label && !w->closed()) return w.get();
    return nullptr;
  }

  void on_page_loaded(std::function<void(Window&)> callback) override { load_hooks_.push_back(std::move(callback)); }

  void call_page_function(Window& window, std::string body, std::function<void(bool, std::string)> done) override {
    auto* view = static_cast<GtkAppWindow&>(window).view();
    auto* pending = new std::function<void(bool, std::string)>(std::move(done));
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::function<void(bool, std::string)>> callback(
              static_cast<std::function<void(bool, std::string)>*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (!value) {
            std::string text = error ? error->message : "script failed";
            if (error) g_error_free(error);
            (*callback)(false, text);
            return;
          }
          char* json = jsc_value_to_json(value, 0);
          std::string text = json ? json : "null";
          g_free(json);
          g_object_unref(value);
          (*callback)(true, text);
        },
        pending);
  }

  const AppContext& context() const { return context_; }
  WebKitWebContext* web_context() const { return web_context_; }
  const CallHandler& handler() const { return handler_; }
  const Options& options() const { return options_; }
  bool on_gui_thread() const { return std::this_thread::get_id() == gui_thread_; }
  void window_opened() { ++open_windows_; }
  void window_closed() {
    if (--open_windows_ == 0 && gtk_main_level() > 0) gtk_main_quit();
  }
  void page_loaded(Window& window) {
    for (auto& hook : load_hooks_) hook(window);
  }

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  // The session drives the window that exists already instead of opening one of its own.
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

  AppContext context_;
  CallHandler handler_;
  SetupHook setup_;
  Options options_;
  std::thread::id gui_thread_;
  WebKitWebContext* web_context_ = nullptr;
  std::vector<std::unique_ptr<GtkAppWindow>> windows_;
  std::vector<std::function<void(Window&)>> load_hooks_;
  int open_windows_ = 0;
};

void GtkApp::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto& app = *static_cast<GtkApp*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<ServedAsset> served;
  if (is_own_url(uri) && app.context_.assets) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    MissLogger on_miss;
    if (app.options_.debug_log)
      on_miss = [&app](std::string_view missed, std::string_view next) {
        app.options_.debug_log("Asset " + std::string(missed) + " not found, trying " + std::string(next));
      };
    served = serve_asset(*app.context_.assets, path ? path : "", app.context_.csp, on_miss);
  }
  if (!served) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset for %s", uri ? uri : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  if (served->csp) soup_message_headers_append(headers, "Content-Security-Policy", served->csp->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void GtkApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto& app = *static_cast<GtkApp*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app.context_.product_name.c_str());
  unsigned part[3] = {0, 0, 0};
  std::sscanf(app.context_.version.c_str(), "%u.%u.%u", &part[0], &part[1], &part[2]);
  webkit_application_info_set_version(info, static_cast<guint64>(part[0]), static_cast<guint64>(part[1]),
                                      static_cast<guint64>(part[2]));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkApp::on_automation_create_view), self);
}

WebKitWebView* GtkApp::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  auto& app = *static_cast<GtkApp*>(self);
  auto* main = static_cast<GtkAppWindow*>(app.window(app.context_.windows.front().label));
  return main ? main->view() : nullptr;
}

GtkAppWindow::GtkAppWindow(GtkApp& app, const WindowConfig& config) : app_(app), label_(config.label) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_default_size(window_, static_cast<gint>(config.width), static_cast<gint>(config.height));
  if (config.min_width || config.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = static_cast<gint>(config.min_width.value_or(0));
    geometry.min_height = static_cast<gint>(config.min_height.value_or(0));
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window_, config.decorations);
  gtk_window_set_resizable(window_, config.resizable);
  gtk_window_set_accept_focus(window_, config.focus);
  if (const auto& icon = app.context().window_icon; icon && icon->rgba.size() >= static_cast<std::size_t>(icon->width * icon->height * 4)) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                                 icon->height, icon->width * 4, nullptr, nullptr);
    gtk_window_set_icon(window_, pixbuf);
    g_object_unref(pixbuf);
  }
  if (config.maximized) gtk_window_maximize(window_);

  content_ = webkit_user_content_manager_new();
  std::string handler(kHandlerName);
  g_signal_connect(content_, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(&GtkAppWindow::on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, handler.c_str(), nullptr);
  WebKitUserScript* top_frame = webkit_user_script_new(
      top_frame_script(handler, frame_token_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, top_frame);
  webkit_user_script_unref(top_frame);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(), "user-content-manager",
                                       content_, "is-controlled-by-automation",
                                       static_cast<gboolean>(app.options().automation), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  if (!gl_compositing_pays(dri_entries()))
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkAppWindow::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&GtkAppWindow::on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkAppWindow::on_load_changed), this);
  // A driver ending its session closes the browsing context: the window goes with it.
  g_signal_connect(view_, "close", G_CALLBACK(&GtkAppWindow::on_view_close), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(&GtkAppWindow::on_button_press), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkAppWindow::on_destroy), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  app.window_opened();
  webkit_web_view_load_uri(view_, own_url(config.url).c_str());
  if (config.visible) gtk_widget_show_all(GTK_WIDGET(window_));
}

GtkAppWindow::~GtkAppWindow() {
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  if (content_) {
    g_signal_handlers_disconnect_by_data(content_, this);
    g_object_unref(content_);
  }
}

void GtkAppWindow::on_destroy(GtkWidget*, gpointer self) {
  auto& w = *static_cast<GtkAppWindow*>(self);
  w.window_ = nullptr;
  w.view_ = nullptr;
  w.app_.window_closed();
}

gboolean GtkAppWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto& w = *static_cast<GtkAppWindow*>(self);
  w.press_ = {event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time};
  return FALSE;
}

void GtkAppWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_FINISHED) {
    auto& w = *static_cast<GtkAppWindow*>(self);
    w.app_.page_loaded(w);
  }
}

gboolean GtkAppWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer self) {
  auto& w = *static_cast<GtkAppWindow*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // Every frame stays on the own scheme; anything else is refused here.
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (is_own_url(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    if (w.app_.options().debug_log) w.app_.options().debug_log(std::string("refused navigation to ") + (uri ? uri : ""));
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

gboolean GtkAppWindow::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer self) {
  auto& w = *static_cast<GtkAppWindow*>(self);
  webkit_script_message_reply_ref(reply);
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  GtkApp* app = &w.app_;
  // Answers once, on the GUI thread, always by resolving with the envelope.
  auto answer = [app, reply, js](bool ok, Json value) {
    struct Pending {
      WebKitScriptMessageReply* reply;
      JSCContext* js;
      std::string text;
    };
    auto* pending = new Pending{reply, js, json::write_compact(reply_envelope(ok, std::move(value)))};
    auto deliver = [](gpointer data) -> gboolean {
      std::unique_ptr<Pending> p(static_cast<Pending*>(data));
      // The envelope goes as its JSON text: WebKit copies a reply object member by member across
      // to the page, which for a list of a thousand designs takes longer than the page's start.
      // Handed over with its length the text is converted in one pass; as a C string WebKit
      // takes more than twice as long, on the window's thread, for a listing of thousands.
      auto* text = new std::string(std::move(p->text));
      GBytes* bytes = g_bytes_new_with_free_func(
          text->data(), text->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, text);
      JSCValue* result = jsc_value_new_string_from_bytes(p->js, bytes);
      g_bytes_unref(bytes);
      if (result) {
        webkit_script_message_reply_return_value(p->reply, result);
        g_object_unref(result);
      } else {
        webkit_script_message_reply_return_error_message(p->reply, "unreadable reply");
      }
      webkit_script_message_reply_unref(p->reply);
      g_object_unref(p->js);
      return G_SOURCE_REMOVE;
    };
    if (app->on_gui_thread()) deliver(pending);
    else g_main_context_invoke(nullptr, deliver, pending);
  };

  // Calls count only from the own scheme's page.
  if (!w.view_ || !is_own_url(webkit_web_view_get_uri(w.view_))) {
    answer(false, "calls are accepted only from the program's own page");
    return TRUE;
  }
  char* text = jsc_value_is_object(message) ? jsc_value_to_json(message, 0) : nullptr;
  auto parsed = text ? json::parse(text) : lib::Result<Json>(std::unexpected(lib::AppError::invalid_input("")));
  g_free(text);
  // Only the top frame's handler carries the token; a frame inside the page is refused.
  const Json* frame = parsed ? json::find_member(*parsed, "frame") : nullptr;
  if (parsed && (!frame || !frame->is_string() || frame->get<std::string>() != w.frame_token_)) {
    answer(false, "calls are accepted only from the program's own page");
    return TRUE;
  }
  const Json* cmd = parsed ? json::find_member(*parsed, "cmd") : nullptr;
  if (!cmd || !cmd->is_string()) {
    answer(false, "malformed call: expected {\"cmd\": name, \"args\": object}");
    return TRUE;
  }
  const Json* args = json::find_member(*parsed, "args");
  w.handle_call(cmd->get<std::string>(), args && !args->is_null() ? *args : Json::object(), std::move(answer));
  return TRUE;
}

void GtkAppWindow::handle_call(std::string name, Json args, std::function<void(bool, Json)> reply) {
  if (name.starts_with(kWindowServicePrefix)) {
    Json result;
    if (window_service(std::string_view(name).substr(kWindowServicePrefix.size()), result)) reply(true, std::move(result));
    else reply(false, "Command " + name + " not found");
    return;
  }
  app_.handler()(PageCall{std::move(name), std::move(args), std::move(reply)});
}

bool GtkAppWindow::window_service(std::string_view operation, Json& result) {
  result = nullptr;
  if (operation == "minimize") minimize();
  else if (operation == "toggle_maximize" || operation == "internal_toggle_maximize") toggle_maximize();
  else if (operation == "close") close();
  else if (operation == "is_maximized") result = is_maximized();
  else if (operation == "start_dragging") {
    if (press_.button != 0)
      gtk_window_begin_move_drag(window_, static_cast<gint>(press_.button), press_.x, press_.y, press_.time);
  } else return false;
  return true;
}

}  // namespace

bool gl_compositing_pays(std::span<const std::string> dri_entries) {
  for (const auto& name : dri_entries)
    if (name.starts_with("renderD")) return true;
  return false;
}

std::vector<std::string> dri_entries(const std::filesystem::path& dri) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  return names;
}

std::expected<std::unique_ptr<Application>, std::string> Application::build(AppContext context, CallHandler handler,
                                                                             SetupHook setup, Options options) {
  // The identifier names the program to the desktop (window class, Wayland application id).
  if (!context.identifier.empty()) g_set_prgname(context.identifier.c_str());
  if (!context.product_name.empty()) g_set_application_name(context.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("failed to initialise GTK: no display could be opened");
  if (options.toolkit_ready) options.toolkit_ready();
  auto app = std::make_unique<GtkApp>(std::move(context), std::move(handler), std::move(setup), std::move(options));
  std::string error;
  if (!app->start(error)) return std::unexpected(error);
  return app;
}

}  // namespace zarnwick::platform::webview
